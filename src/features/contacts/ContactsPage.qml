import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The contacts tab: the category column ("新的朋友" and six categories), the list of the current category
// with its search field, and the selected contact's pane. Everything is read from the controller.
Item {
    id: page
    objectName: "contactsPage"
    property list<string> labels
    required property ContactsController controller
    readonly property bool spinning: controller.loading && controller.contactCount === 0

    signal friendRequestsRequested()
    onFriendRequestsRequested: requestsDialog.openFor(page.controller.openFriendRequests())

    FriendRequestsDialog {
        id: requestsDialog
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // ------------------------------------------------ categories
        Rectangle {
            Layout.preferredWidth: 140
            Layout.fillHeight: true
            color: Theme.rail
            ListView {
                currentIndex: -1 // no current row, so no highlight glides after one
                id: tabColumn
                objectName: "contactTabs"
                anchors.fill: parent
                anchors.topMargin: 8
                reuseItems: true
                clip: true
                model: page.controller.tabs
                header: Column {
                    width: tabColumn.width
                    SideTab {
                        objectName: "newFriends"
                        width: parent.width
                        leftPadding: 14
                        rightPadding: 14
                        label: "新的朋友"
                        iconName: "personAdd"
                        selected: false
                        badge: page.controller.pendingRequests > 0 ? String(page.controller.pendingRequests) : ""
                        onClicked: page.friendRequestsRequested()
                    }
                    Rectangle { width: parent.width; height: 1; color: Theme.divider }
                }
                delegate: SideTab {
                    id: tabButton
                    required property int tabIndex
                    required label
                    required iconName
                    required selected
                    objectName: "contactTab_" + label
                    width: tabColumn.width
                    leftPadding: 14
                    rightPadding: 14
                    onClicked: page.controller.chooseTab(tabButton.tabIndex)
                }
            }
        }
        Rectangle { Layout.preferredWidth: 1; Layout.fillHeight: true; color: Theme.divider }

        // ------------------------------------------------ the list
        // On the window's own background, which every frame clears to: no fill of its own.
        Item {
            Layout.preferredWidth: 300
            Layout.fillHeight: true
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 10
                    spacing: 6
                    TextField {
                        id: search
                        objectName: "contactSearch"
                        Layout.fillWidth: true
                        placeholderText: "搜索昵称 / 备注 / ID"
                        leftPadding: 32
                        color: Theme.textOnSurface
                        // The query the list is filtered by, also when the page is built anew over a query
                        // kept from before (the tab left and shown again); a category switch empties it.
                        text: page.controller.query
                        onTextEdited: page.controller.query = text
                        background: FieldFrame {
                            focused: search.activeFocus
                            Text {
                                textFormat: Text.PlainText
                                anchors.left: parent.left
                                anchors.leftMargin: 9
                                anchors.verticalCenter: parent.verticalCenter
                                text: Theme.icon("search")
                                font.family: Theme.iconFont
                                font.pixelSize: 18
                                color: Theme.textSecondary
                            }
                        }
                    }
                    IconButton {
                        objectName: "contactsRefresh"
                        iconName: "refresh"
                        tip: "刷新"
                        onClicked: page.controller.reload()
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    ListSpinner {
                        objectName: "contactsSpinner"
                        anchors.centerIn: parent
                        visible: page.spinning
                    }
                    EmptyState {
                        objectName: "contactsError"
                        anchors.centerIn: parent
                        visible: !page.spinning && page.controller.error !== ""
                        failure: page.controller.error
                        what: "加载联系人失败"
                        onAction: page.controller.reload()
                    }
                    EmptyState {
                        objectName: "contactsEmpty"
                        anchors.centerIn: parent
                        visible: !page.spinning && page.controller.error === "" && contactList.count === 0
                        iconName: "people"
                        text: page.controller.emptyText
                    }
                    ListView {
                        id: contactList
                        objectName: "contactList"
                        anchors.fill: parent
                        visible: !page.spinning && page.controller.error === "" && count > 0
                        clip: true
                        reuseItems: true
                        model: page.controller.list
                        // No current row, so no highlight glides after it when rows move above it.
                        currentIndex: -1
                        section.property: "section"
                        section.delegate: Rectangle {
                            id: header
                            required property string section
                            width: contactList.width
                            height: 26
                            color: Theme.sectionHeader
                            Text {
                                textFormat: Text.PlainText
                                anchors.left: parent.left
                                anchors.leftMargin: 14
                                anchors.verticalCenter: parent.verticalCenter
                                text: header.section
                                font.pixelSize: 12
                                font.bold: true
                                color: Theme.textSecondary
                            }
                        }
                        delegate: ContactTile {
                            id: tile
                            width: contactList.width
                            onClicked: page.controller.selectUserByKey(tile.userKey)
                        }
                        ScrollBar.vertical: ScrollBar {}
                    }
                }
            }
        }
        Rectangle { Layout.preferredWidth: 1; Layout.fillHeight: true; color: Theme.divider }

        // ------------------------------------------------ the selected contact
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            EmptyState {
                objectName: "profilePaneHint"
                anchors.centerIn: parent
                visible: !page.controller.hasSelection
                iconName: "personOutline"
                text: "选择左侧联系人查看资料"
            }
            Flickable {
                objectName: "profilePane"
                anchors.fill: parent
                anchors.margins: 28
                visible: page.controller.hasSelection
                contentHeight: pane.implicitHeight
                clip: true
                ColumnLayout {
                    id: pane
                    width: parent.width
                    spacing: 14
                    RowLayout {
                        spacing: 16
                        Avatar {
                            size: 64
                            source: page.controller.selectedAvatar
                            letter: page.controller.selectedAvatarLetter
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            RowLayout {
                                spacing: 10
                                Text {
                                    objectName: "paneName"
                                    textFormat: Text.PlainText
                                    Layout.maximumWidth: pane.width - 200
                                    text: page.controller.selectedName
                                    font.pixelSize: 22
                                    font.bold: true
                                    color: Theme.textOnSurface
                                    elide: Text.ElideRight
                                }
                                Chip {
                                    objectName: "paneStatus"
                                    interactive: false
                                    text: page.controller.selectedStatusText
                                    tint: page.controller.selectedCancelled ? Theme.cancelled
                                        : (page.controller.selectedOnline ? Theme.online : Theme.offline)
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                visible: text !== ""
                                text: page.controller.selectedNicknameLine
                                font.pixelSize: 13
                                color: Theme.textSecondary
                            }
                            TextEdit {
                                objectName: "paneId"
                                textFormat: TextEdit.PlainText
                                text: page.controller.selectedIdText
                                readOnly: true
                                selectByMouse: true
                                font.pixelSize: 13
                                color: Theme.textSecondary
                                selectionColor: Theme.primary
                            }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: page.controller.selectedSlogan
                        wrapMode: Text.Wrap
                        font.pixelSize: 14
                        color: Theme.textOnSurface
                    }
                    RowLayout {
                        spacing: 10
                        PrimaryButton {
                            objectName: "paneChat"
                            text: "发消息"
                            iconName: "chatBubble"
                            fontSize: 13
                            implicitHeight: 36
                            enabled: !page.controller.selectedCancelled
                            onClicked: page.controller.openChatWithSelected()
                        }
                        SecondaryButton {
                            objectName: "paneProfile"
                            text: "查看主页"
                            enabled: page.controller.selectedUserKey !== ""
                            onClicked: ProfileCards.showProfileDialogByKey(page.controller.selectedUserKey)
                        }
                        SecondaryButton {
                            objectName: "paneUnblock"
                            text: "移出黑名单"
                            visible: page.controller.blockedTab
                            enabled: !page.controller.unblocking
                            busy: page.controller.unblocking
                            onClicked: page.controller.unblockSelected()
                        }
                    }
                }
            }
        }
    }
}
