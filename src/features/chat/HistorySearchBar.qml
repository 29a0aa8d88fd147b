import QtQuick
import QtQuick.Layouts
import Quorvel

// The search of the open conversation's history: the field (Enter searches), "搜索", the close button, the
// eight category chips and, when the history was cut, the note about it.
Rectangle {
    id: bar
    objectName: "historySearchBar"
    required property LocalHistorySearch search
    implicitHeight: column.implicitHeight + 20
    color: Theme.surface

    // The field takes the keyboard when the bar shows.
    onVisibleChanged: if (visible) field.forceActiveFocus()
    Component.onCompleted: if (visible) field.forceActiveFocus()

    ColumnLayout {
        id: column
        x: 12
        y: 10
        width: bar.width - 24
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ChatTextField {
                id: field
                objectName: "historySearchField"
                Layout.fillWidth: true
                leftPadding: 34
                placeholderText: "搜索聊天记录（回车搜索）"
                text: bar.search.searchInput
                onTextChanged: if (text !== bar.search.searchInput) bar.search.searchInput = text
                onAccepted: bar.search.runSearch()
                Text {
                    textFormat: Text.PlainText
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: Theme.icon("search")
                    font.family: Theme.iconFont
                    font.pixelSize: 18
                    color: Theme.textSecondary
                }
            }
            PrimaryButton {
                objectName: "historySearchButton"
                text: "搜索"
                implicitHeight: 36
                fontSize: 14
                enabled: !bar.search.searchLoading
                onClicked: bar.search.runSearch()
            }
            IconButton {
                objectName: "historySearchClose"
                iconName: "close"
                tip: "退出搜索"
                onClicked: bar.search.exitSearch()
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: bar.search.categoryKeys
                delegate: Chip {
                    required property string modelData
                    required property int index
                    objectName: "category_" + modelData
                    text: bar.search.categoryLabels[index]
                    checked: bar.search.searchCategory === modelData
                    onClicked: bar.search.setSearchCategory(modelData)
                }
            }
        }
        Text {
            objectName: "historyTruncated"
            textFormat: Text.PlainText
            visible: bar.search.searchTruncated
            text: "仅能搜索最近 100 条消息（服务端无搜索接口）"
            color: Theme.textSecondary
            font.pixelSize: 12
        }
    }
}
