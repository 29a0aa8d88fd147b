import QtQuick
import QtQuick.Layouts
import Quorvel

// The keyboard shortcuts, one row each.
Rectangle {
    id: panel
    objectName: "shortcutsPanel"
    required property var labels
    color: Theme.surface
    radius: 12
    implicitHeight: column.implicitHeight + 40

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10

        Text { textFormat: Text.PlainText; text: "快捷键"; color: Theme.textOnSurface; font.pixelSize: 18; font.bold: true }
        Text {
            textFormat: Text.PlainText
            text: "只对非破坏性操作设了快捷键；删除会话请用右键菜单（防误触）。"
            color: Theme.textSecondary
            font.pixelSize: 13
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Repeater {
            objectName: "shortcutRows"
            model: ShortcutListModel { labels: panel.labels }
            delegate: RowLayout {
                id: row
                required property string keys
                required property string description
                spacing: 14
                Rectangle {
                    Layout.preferredWidth: Math.max(96, keyText.implicitWidth + 20)
                    Layout.preferredHeight: 28
                    radius: 6
                    color: "transparent"
                    border.color: Theme.divider
                    border.width: 1
                    Text {
                        id: keyText
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: row.keys
                        color: Theme.textOnSurface
                        font.pixelSize: 13
                    }
                }
                Text { textFormat: Text.PlainText; text: row.description; color: Theme.textOnSurface; font.pixelSize: 14 }
            }
        }
    }
}
