import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The chat tab: the conversation list (search field, connection banner, the list with its keys and menu)
// beside the open conversation (header and conversation view).
Item {
    id: page
    objectName: "chatPage"
    property list<string> labels
    required property ChatController controller
    property ChatPageState state_: ChatPageState {}
    // The conversation the menu was opened on.
    property string menuId: ""
    property string menuName: ""

    function openConversationMenu(conversationId, name, pinned, muted, at) {
        menuId = conversationId
        menuName = name
        conversationMenu.pinned = pinned
        conversationMenu.muted = muted
        const p = page.mapFromItem(null, at.x, at.y)
        conversationMenu.popup(page, p.x, p.y)
    }
    function askDelete() {
        // Only while the tile is still listed.
        if (page.filter.rowOf(menuId) < 0)
            return
        deleteDialog.conversationId = menuId
        deleteDialog.name = menuName
        deleteDialog.open()
    }
    // A view that goes closes what it opened.
    Component.onDestruction: {
        conversationMenu.close()
        deleteDialog.close()
    }

    readonly property ConversationFilterModel filter: state_.visible
    // A conversation that opens (by a click, from another tab, or open when the tab shows) is for writing:
    // the message field takes the keys, unless the user is moving through the list or its search field.
    readonly property string openId: state_.detail.conversationId
    onOpenIdChanged: if (openId !== "" && !listArea.activeFocus && !searchField.activeFocus) detailPanel.focusInput()
    Component.onCompleted: if (openId !== "") detailPanel.focusInput()

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // On the window's background, which it shares: no fill of its own to draw at every frame.
        Item {
            objectName: "conversationPane"
            Layout.fillHeight: true
            Layout.preferredWidth: 320

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 10
                    spacing: 6
                    ChatTextField {
                        id: searchField
                        objectName: "conversationSearch"
                        Layout.fillWidth: true
                        leftPadding: 34
                        placeholderText: "搜索会话"
                        onTextChanged: page.filter.query = text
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
                    IconButton {
                        objectName: "refreshConversations"
                        iconName: "refresh"
                        tip: "刷新"
                        onClicked: page.controller.reload()
                    }
                }

                Rectangle {
                    objectName: "listBanner"
                    visible: !page.controller.wsReady
                    Layout.fillWidth: true
                    implicitHeight: 28
                    color: Theme.warning
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: "实时连接未就绪，消息可能延迟"
                        color: Theme.textOnWarning
                        font.pixelSize: 12
                    }
                }

                FocusScope {
                    id: listArea
                    objectName: "conversationListArea"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    activeFocusOnTab: true
                    Keys.onPressed: (event) => {
                        const id = page.filter.conversationForKey(event.key, event.isAutoRepeat)
                        if (id !== "") {
                            page.controller.selectById(id)
                            event.accepted = true
                        }
                    }
                    TapHandler { onTapped: listArea.forceActiveFocus() }

                    ListSpinner {
                        objectName: "conversationsLoading"
                        anchors.centerIn: parent
                        visible: page.controller.listState === ChatController.Loading
                    }
                    EmptyState {
                        objectName: "conversationsError"
                        anchors.centerIn: parent
                        visible: page.controller.listState === ChatController.Error
                        failure: page.controller.error
                        what: "加载会话列表失败"
                        onAction: page.controller.reload()
                    }
                    EmptyState {
                        objectName: "conversationsEmpty"
                        anchors.centerIn: parent
                        visible: page.controller.listState !== ChatController.Loading
                                 && page.controller.listState !== ChatController.Error && page.filter.count === 0
                        iconName: "chatBubble"
                        text: page.filter.query !== "" ? "没有匹配的会话" : "暂无会话\n去通讯录找个朋友聊聊吧"
                    }
                    ListView {
                        id: conversationList
                        objectName: "conversationList"
                        anchors.fill: parent
                        visible: page.filter.count > 0 && page.controller.listState !== ChatController.Loading
                                 && page.controller.listState !== ChatController.Error
                        clip: true
                        reuseItems: true
                        model: page.filter
                        // No current row, so no highlight glides after it when rows move above it.
                        currentIndex: -1
                        ScrollBar.vertical: ScrollBar {}
                        delegate: ConversationTile {
                            width: conversationList.width
                            // A click opens the conversation for writing: the message field takes the keys.
                            // The arrow keys on the list keep the focus there, to go on moving.
                            onChosen: (id) => {
                                page.controller.selectById(id)
                                detailPanel.focusInput()
                            }
                            onMenuRequested: (id, name, pinned, muted, at) => page.openConversationMenu(id, name, pinned, muted, at)
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Theme.divider
        }

        Item {
            objectName: "detailPane"
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyState {
                objectName: "detailIdle"
                anchors.centerIn: parent
                visible: !page.state_.hasSelection
                iconName: "chatBubble"
                text: "选择左侧会话开始聊天"
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                visible: page.state_.hasSelection

                Rectangle {
                    objectName: "detailHeader"
                    Layout.fillWidth: true
                    implicitHeight: 56
                    color: Theme.surface
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 12
                        spacing: 10
                        AbstractButton {
                            id: who
                            objectName: "headerPerson"
                            readonly property bool opensCard: page.state_.headerOpensCard
                            enabled: opensCard
                            focusPolicy: Qt.TabFocus
                            onClicked: page.state_.openPartnerCard()
                            contentItem: RowLayout {
                                spacing: 10
                                Avatar {
                                    objectName: "headerAvatar"
                                    size: 40
                                    source: page.state_.headerAvatar
                                    letter: page.state_.headerLetter
                                    online: page.state_.headerOnline
                                    backdrop: Theme.surface
                                }
                                Text {
                                    objectName: "headerName"
                                    textFormat: Text.PlainText
                                    Layout.maximumWidth: 260
                                    text: page.state_.headerName
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    color: Theme.textOnSurface
                                    font.pixelSize: 16
                                    font.bold: true
                                }
                                Text {
                                    objectName: "headerChevron"
                                    textFormat: Text.PlainText
                                    visible: who.opensCard
                                    text: Theme.icon("chevronRight")
                                    font.family: Theme.iconFont
                                    font.pixelSize: 20
                                    color: Theme.textSecondary
                                }
                            }
                            background: Rectangle {
                                radius: 8
                                color: who.hovered && who.opensCard ? Theme.hover : "transparent"
                                FocusRing { shown: who.visualFocus; controlRadius: 8 }
                            }
                        }
                        Item { Layout.fillWidth: true }
                        IconButton {
                            objectName: "headerSearch"
                            iconName: "search"
                            tip: "搜索聊天记录"
                            onClicked: page.state_.detail.enterSearch()
                        }
                        Text {
                            objectName: "headerPresence"
                            textFormat: Text.PlainText
                            visible: !page.state_.headerIsGroup
                            text: page.state_.headerOnline ? "在线" : "离线"
                            color: page.state_.headerOnline ? Theme.online : Theme.offline
                            font.pixelSize: 13
                        }
                    }
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
                }

                ChatDetailPanel {
                    id: detailPanel
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    controller: page.state_.detail
                    search: page.state_.search
                    connected: page.controller.wsReady
                }
            }
        }
    }

    Menu {
        id: conversationMenu
        objectName: "conversationMenu"
        property bool pinned: false
        property bool muted: false
        topPadding: 4
        bottomPadding: 4
        background: Rectangle {
            implicitWidth: 150
            color: Theme.rail
            border.color: Theme.divider
            border.width: 1
            radius: 6
        }
        ChatMenuItem {
            objectName: "menuPin"
            text: ChatViews.pinLabel(conversationMenu.pinned)
            onTriggered: page.controller.togglePinById(page.menuId)
        }
        ChatMenuItem {
            objectName: "menuMute"
            text: ChatViews.muteLabel(conversationMenu.muted)
            onTriggered: page.controller.toggleMuteById(page.menuId)
        }
        ChatMenuItem {
            objectName: "menuRead"
            text: "标记为已读"
            onTriggered: page.controller.markReadById(page.menuId)
        }
        MenuSeparator {
            contentItem: Rectangle { implicitHeight: 1; color: Theme.divider }
        }
        ChatMenuItem {
            objectName: "menuDelete"
            text: "删除会话"
            danger: true
            onTriggered: page.askDelete()
        }
    }

    ConfirmDeleteDialog {
        id: deleteDialog
        onConfirmed: (id) => page.controller.deleteById(id)
    }
}
