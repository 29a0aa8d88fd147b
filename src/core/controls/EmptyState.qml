import QtQuick
import QtQuick.Layouts
import Quorvel

// What a list or pane shows when it has nothing to show, is loading nothing yet, or failed: a large icon of
// Theme's icons, a centred text (several lines allowed) and, when actionText is set, one button under it
// ("重试", "添加好友") whose click is `action`.
ColumnLayout {
    id: emptyState
    property string iconName: ""
    property string text: ""
    property string actionText: ""
    property color iconColor: Theme.textSecondary
    property color textColor: Theme.textSecondary
    property int textWidth: 320
    signal action()
    spacing: 10
    width: Math.min(implicitWidth, parent ? parent.width - 32 : implicitWidth)

    Text {
        objectName: "hintIcon"
        textFormat: Text.PlainText
        Layout.alignment: Qt.AlignHCenter
        visible: emptyState.iconName !== ""
        text: Theme.icon(emptyState.iconName)
        font.family: Theme.iconFont
        font.pixelSize: 44
        color: emptyState.iconColor
    }
    Text {
        objectName: "hintText"
        textFormat: Text.PlainText
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: Math.min(emptyState.textWidth, emptyState.parent ? emptyState.parent.width - 32 : emptyState.textWidth)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: emptyState.text
        color: emptyState.textColor
        font.pixelSize: 14
    }
    SecondaryButton {
        objectName: "hintAction"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 4
        visible: emptyState.actionText !== ""
        text: emptyState.actionText
        onClicked: emptyState.action()
    }
}
