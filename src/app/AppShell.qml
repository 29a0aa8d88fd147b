import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The signed-in frame: a rail of six tabs, the search button, and the current tab's page.
FocusScope {
    id: shell
    objectName: "appShell"
    focus: true
    Component.onCompleted: forceActiveFocus()

    property AppShellState shellState: AppShellState {
        onSearchRequested: shell.searchRequested()
    }
    signal searchRequested()

    Keys.onPressed: (event) => {
        event.accepted = shellState.handleKey(event.key, event.modifiers, event.isAutoRepeat)
    }

    readonly property var items: [
        { outline: Theme.iconHome, filled: Theme.iconHome },
        { outline: Theme.iconChatOutline, filled: Theme.iconChat },
        { outline: Theme.iconContactsOutline, filled: Theme.iconContacts },
        { outline: Theme.iconPersonOutline, filled: Theme.iconPerson },
        { outline: Theme.iconBellOutline, filled: Theme.iconBell },
        { outline: Theme.iconSettings, filled: Theme.iconSettings }
    ]

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "navRail"
            Layout.fillHeight: true
            Layout.preferredWidth: 84
            color: Theme.rail

            ColumnLayout {
                anchors.fill: parent
                anchors.topMargin: 16
                anchors.bottomMargin: 16
                spacing: 6

                Image {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 14
                    source: "image://assets/images/logo.png"
                    sourceSize.width: 30
                    sourceSize.height: 30
                    width: 30
                    height: 30
                }

                Repeater {
                    model: shell.shellState.labels
                    delegate: NavRailItem {
                        required property int index
                        required property string modelData
                        Layout.alignment: Qt.AlignHCenter
                        label: modelData
                        selected: shell.shellState.tabIndex === index
                        glyph: selected ? shell.items[index].filled : shell.items[index].outline
                        badge: index === 1 ? shell.shellState.chatBadge : (index === 4 ? shell.shellState.noticeBadge : "")
                        onClicked: shell.shellState.select(index)
                    }
                }

                Item { Layout.fillHeight: true }

                ToolButton {
                    id: searchButton
                    objectName: "searchButton"
                    Layout.alignment: Qt.AlignHCenter
                    focusPolicy: Qt.NoFocus
                    contentItem: Text {
                        text: Theme.glyph(Theme.iconSearch)
                        font.family: Theme.iconFont
                        font.pixelSize: 24
                        color: Theme.textSecondary
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle { color: searchButton.hovered ? "#1A2B3E" : "transparent"; radius: 8 }
                    ToolTip.visible: hovered
                    ToolTip.text: "全局搜索（Ctrl+F）"
                    onClicked: shell.searchRequested()
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Theme.divider
        }

        Item {
            objectName: "tabPage"
            Layout.fillWidth: true
            Layout.fillHeight: true
            property int index: shell.shellState.tabIndex
            // The page of each tab; an index without a page shows an empty area.
            SafeLoader {
                anchors.fill: parent
                source: parent.index === 5 ? "qrc:/qt/qml/Quorvel/features/settings/SettingsPage.qml" : ""
                properties: ({ labels: shell.shellState.labels })
            }
        }
    }
}
