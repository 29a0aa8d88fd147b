import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
import Quorvel

// The open conversation under the chat page's header: the connection banner, the history search or the
// messages (newest at the bottom, older pages above), the error strip, the quote bar and the input row with
// its gift, media and send buttons.
Item {
    id: panel
    objectName: "chatDetailPanel"
    required property ChatDetailController controller
    required property LocalHistorySearch search
    // The realtime connection is authenticated.
    required property bool connected
    readonly property bool searching: search.searching
    readonly property bool noMessages: list.count === 0

    function openMessageMenu(messageId, canCopy, canQuote, canRecall, copyText, at) {
        messageMenu.messageKey = messageId
        messageMenu.canCopy = canCopy
        messageMenu.canQuote = canQuote
        messageMenu.canRecall = canRecall
        messageMenu.copyText = copyText
        const p = panel.mapFromItem(null, at.x, at.y)
        messageMenu.popup(panel, p.x, p.y)
    }
    // The message field takes the keyboard: after a conversation is opened by a click, a quote is chosen,
    // or the history search is left. In the next turn, once the input row shows.
    function focusInput() {
        focusLater.restart()
    }
    Timer {
        id: focusLater
        interval: 0
        onTriggered: if (!panel.searching) messageField.forceActiveFocus()
    }
    onSearchingChanged: if (!searching) focusInput()
    // Esc leaves the history search (from its field, its chips or its results).
    Keys.onEscapePressed: (event) => {
        if (panel.searching)
            panel.search.exitSearch()
        else
            event.accepted = false
    }
    function openGiftPanel() {
        if (controller.isGroup)
            return
        controller.loadGifts()
        giftPanel.open()
    }
    // A view that goes closes what it opened.
    Component.onDestruction: {
        messageMenu.close()
        mediaMenu.close()
        giftPanel.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "connectionBanner"
            visible: !panel.connected
            Layout.fillWidth: true
            implicitHeight: 30
            color: Theme.warning
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: "实时连接已断开，消息可能发送失败"
                color: Theme.textOnWarning
                font.pixelSize: 13
            }
        }

        HistorySearchBar {
            visible: panel.searching
            Layout.fillWidth: true
            search: panel.search
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            HistorySearchResults {
                anchors.fill: parent
                visible: panel.searching
                search: panel.search
            }
            BusyIndicator {
                objectName: "messagesLoading"
                anchors.centerIn: parent
                width: 32
                height: 32
                visible: !panel.searching && panel.controller.loading && panel.noMessages
                running: visible
            }
            Text {
                objectName: "messagesEmpty"
                textFormat: Text.PlainText
                anchors.centerIn: parent
                visible: !panel.searching && !panel.controller.loading && panel.noMessages
                text: "还没有聊天记录，说点什么吧"
                color: Theme.textSecondary
                font.pixelSize: 14
            }
            ListView {
                id: list
                objectName: "messageList"
                anchors.fill: parent
                visible: !panel.searching && !panel.noMessages
                clip: true
                reuseItems: true
                // The model keeps the oldest message first; the list shows it reversed and lays it out from
                // the bottom, so it opens at the newest rows without laying out the oldest ones first, and an
                // older page lands above what is shown.
                model: ReversedRows { source: panel.controller.messages }
                verticalLayoutDirection: ListView.BottomToTop
                // No current row: the view would otherwise make the newest row current and glide an (empty)
                // highlight after it each time a row comes in below, a frame for every step of the glide.
                currentIndex: -1
                property bool following: true
                // Another conversation opens at its newest message, whatever the last one was scrolled to.
                readonly property string conversationId: panel.controller.conversationId
                onConversationIdChanged: {
                    following = true
                    toEnd.restart()
                }
                onCountChanged: if (following) toEnd.restart()
                // The user's own scrolling (drag, flick, wheel) is not pulled back to the end while it lasts.
                onMovementStarted: following = false
                onMovementEnded: following = atYEnd
                // Rows that grow (an image loading) keep the newest in view while following, and so does a
                // list that gets shorter (the input growing to more lines).
                onContentHeightChanged: if (following) toEnd.restart()
                onHeightChanged: if (following) toEnd.restart()
                // What the user just sent is brought into view, even from far up in the history.
                Connections {
                    target: panel.controller
                    function onOwnMessageAppended() {
                        list.following = true
                        toEnd.restart()
                    }
                }
                onContentYChanged: {
                    // While a move to the newest is pending the list is not where the user left it. Otherwise
                    // the user moved it (a flick, a drag, the wheel or the scroll bar; only the first two set
                    // moving): it follows the newest exactly while at the end, and within 80 of the oldest end
                    // (the top) the next older page loads.
                    if (toEnd.running)
                        return
                    following = atYEnd
                    if (contentHeight > height && contentY - originY < 80 && panel.controller.hasMore)
                        panel.controller.loadMore()
                }
                ScrollBar.vertical: ScrollBar {}
                // After the rows of this turn are laid out.
                Timer {
                    id: toEnd
                    interval: 0
                    onTriggered: list.positionViewAtBeginning()
                }
                // Above the oldest row (laid out from the bottom, the footer is at the top).
                footer: Item {
                    width: list.width
                    height: panel.controller.hasMore ? 44 : 0
                    visible: panel.controller.hasMore
                    BusyIndicator {
                        objectName: "olderLoading"
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        visible: panel.controller.loadingMore
                        running: visible
                    }
                    SecondaryButton {
                        objectName: "loadOlder"
                        anchors.centerIn: parent
                        visible: !panel.controller.loadingMore
                        flat: true
                        text: "加载更早的消息"
                        onClicked: panel.controller.loadMore()
                    }
                }
                header: Item { width: list.width; height: 8 }
                delegate: DelegateChooser {
                    role: "bodyKind"
                    DelegateChoice {
                        roleValue: MessageListModel.SystemBody
                        SystemMessageRow {}
                    }
                    DelegateChoice {
                        roleValue: MessageListModel.UserCardBody
                        UserCardMessageRow { onMenuRequested: (id, copy, quote, recall, text, at) => panel.openMessageMenu(id, copy, quote, recall, text, at) }
                    }
                    DelegateChoice {
                        roleValue: MessageListModel.ImageBody
                        ImageMessageRow { onMenuRequested: (id, copy, quote, recall, text, at) => panel.openMessageMenu(id, copy, quote, recall, text, at) }
                    }
                    DelegateChoice {
                        roleValue: MessageListModel.VoiceBody
                        VoiceMessageRow { onMenuRequested: (id, copy, quote, recall, text, at) => panel.openMessageMenu(id, copy, quote, recall, text, at) }
                    }
                    DelegateChoice {
                        roleValue: MessageListModel.VideoBody
                        VideoMessageRow { onMenuRequested: (id, copy, quote, recall, text, at) => panel.openMessageMenu(id, copy, quote, recall, text, at) }
                    }
                    DelegateChoice {
                        roleValue: MessageListModel.GiftBody
                        GiftMessageRow { onMenuRequested: (id, copy, quote, recall, text, at) => panel.openMessageMenu(id, copy, quote, recall, text, at) }
                    }
                    DelegateChoice {
                        TextMessageRow { onMenuRequested: (id, copy, quote, recall, text, at) => panel.openMessageMenu(id, copy, quote, recall, text, at) }
                    }
                }
            }
        }

        Rectangle {
            objectName: "errorStrip"
            visible: panel.controller.error !== ""
            Layout.fillWidth: true
            implicitHeight: errorText.implicitHeight + 12
            color: Theme.error
            Text {
                id: errorText
                textFormat: Text.PlainText
                x: 12
                width: parent.width - 24
                anchors.verticalCenter: parent.verticalCenter
                text: panel.controller.error
                wrapMode: Text.Wrap
                color: Theme.textOnAccent
                font.pixelSize: 13
            }
        }

        Rectangle {
            objectName: "quoteBar"
            visible: panel.controller.hasQuote && !panel.searching
            Layout.fillWidth: true
            implicitHeight: 38
            color: Theme.rail
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 6
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    text: Theme.icon("quote")
                    font.family: Theme.iconFont
                    font.pixelSize: 18
                    color: Theme.quoteBar
                }
                Text {
                    objectName: "quoteBarText"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: "引用：" + panel.controller.quotePreview
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.textSecondary
                    font.pixelSize: 13
                }
                IconButton {
                    objectName: "clearQuote"
                    iconName: "close"
                    tip: "取消引用"
                    onClicked: panel.controller.clearQuote()
                }
            }
        }

        Rectangle {
            objectName: "inputRow"
            visible: !panel.searching
            Layout.fillWidth: true
            implicitHeight: inputLayout.implicitHeight + 20
            color: Theme.surface
            RowLayout {
                id: inputLayout
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                ScrollView {
                    id: inputScroll
                    Layout.fillWidth: true
                    // One line at first, growing to four, then scrolling.
                    Layout.preferredHeight: Math.min(messageField.implicitHeight, messageField.fourLines)
                    clip: true
                    TextArea {
                        id: messageField
                        objectName: "messageField"
                        textFormat: TextEdit.PlainText
                        readonly property real fourLines: 4 * fieldMetrics.height + topPadding + bottomPadding
                        text: panel.controller.input
                        onTextChanged: if (text !== panel.controller.input) panel.controller.input = text
                        placeholderText: "输入消息，回车发送 / Shift+回车换行"
                        placeholderTextColor: Theme.textSecondary
                        color: Theme.textOnSurface
                        selectionColor: Theme.primary
                        selectedTextColor: Theme.textOnAccent
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: 14
                        topPadding: 8
                        bottomPadding: 8
                        leftPadding: 12
                        rightPadding: 12
                        focus: true
                        Keys.onPressed: (event) => {
                            // Only a fresh key-down sends; the Enter of an input-method composition only ends it.
                            if (event.isAutoRepeat)
                                return
                            const composing = messageField.preeditText !== ""
                            if (ChatViews.isSendKey(event.key, event.modifiers, composing)) {
                                panel.controller.sendText()
                                event.accepted = true
                            } else if (composing && ChatViews.isSendKey(event.key, event.modifiers, false)) {
                                // The composition's own Enter: it ends the composition, no line break.
                                Qt.inputMethod.commit()
                                event.accepted = true
                            }
                        }
                        // Tab moves on to the buttons of the row, as in a one-line field; it is no character of a message.
                        Keys.onTabPressed: messageField.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                        Keys.onBacktabPressed: messageField.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                        background: Rectangle {
                            radius: 8
                            color: Theme.field
                            border.color: messageField.activeFocus ? Theme.primary : Theme.divider
                            border.width: 1
                        }
                        FontMetrics { id: fieldMetrics; font: messageField.font }
                    }
                }
                IconButton {
                    objectName: "giftButton"
                    visible: !panel.controller.isGroup
                    iconName: "gift"
                    tip: "送礼物"
                    tint: Theme.badge
                    onClicked: panel.openGiftPanel()
                }
                Item {
                    implicitWidth: 34
                    implicitHeight: 34
                    BusyIndicator {
                        objectName: "uploading"
                        anchors.fill: parent
                        visible: panel.controller.uploading
                        running: visible
                    }
                    IconButton {
                        id: mediaButton
                        objectName: "mediaButton"
                        anchors.fill: parent
                        visible: !panel.controller.uploading
                        iconName: "attach"
                        tip: "发送图片 / 视频 / 音频"
                        // Above the button, its lower edge on the button's upper one: the height is known only
                        // once the menu has laid out its entries, so it is bound, not read now.
                        onClicked: {
                            mediaMenu.parent = mediaButton
                            mediaMenu.x = 0
                            mediaMenu.y = Qt.binding(() => -mediaMenu.height)
                            mediaMenu.open()
                        }
                    }
                }
                PrimaryButton {
                    objectName: "sendButton"
                    text: "发送"
                    implicitHeight: 36
                    fontSize: 14
                    busy: panel.controller.sending
                    enabled: !panel.controller.sending
                    onClicked: panel.controller.sendText()
                }
            }
        }
    }

    MessageMenu {
        id: messageMenu
        onQuoteChosen: (key) => {
            panel.controller.quote(key)
            panel.focusInput()
        }
        onRecallChosen: (key) => panel.controller.recall(key)
    }

    Menu {
        id: mediaMenu
        objectName: "mediaMenu"
        topPadding: 4
        bottomPadding: 4
        background: Rectangle {
            implicitWidth: 150
            color: Theme.rail
            border.color: Theme.divider
            border.width: 1
            radius: 6
        }
        ChatMenuItem { objectName: "sendImage"; text: "发送图片"; onTriggered: panel.controller.pickAndSendMedia("IMAGE") }
        ChatMenuItem { objectName: "sendVideo"; text: "发送视频"; onTriggered: panel.controller.pickAndSendMedia("VIDEO") }
        ChatMenuItem { objectName: "sendVoice"; text: "发送音频文件"; onTriggered: panel.controller.pickAndSendMedia("VOICE") }
    }

    GiftPanel {
        id: giftPanel
        tiles: panel.controller.giftsOfCurrentLevel
        levels: panel.controller.giftLevels
        balanceKnown: panel.controller.balanceKnown
        balance: panel.controller.balance
        balanceFailed: panel.controller.balanceFailed
        level: panel.controller.giftLevel
        count: panel.controller.giftCount
        remark: panel.controller.giftRemark
        sending: panel.controller.sendingGift
        onLevelChosen: (level) => panel.controller.giftLevel = level
        onCountChosen: (count) => panel.controller.giftCount = count
        onRemarkEdited: (text) => panel.controller.giftRemark = text
        onSendRequested: (giftKey) => {
            panel.controller.sendGiftByKey(giftKey)
            giftPanel.sendFinished()
        }
    }
}
