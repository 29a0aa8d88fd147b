import QtQuick
import Quorvel

// The frame of a message row with a bubble: the avatar beside it (own messages on the right), the quote
// card and the body inside it, the time line under it. A right click asks the page for the message menu
// when the message can be copied, quoted or recalled.
Item {
    id: row
    required property string messageId
    required property bool isOwn
    required property string timeText
    // Own messages: "  · 发送中…", "  · 已送达", "  · 已读" or "".
    required property string statusSuffix
    // An http or https address, or "" for the person icon.
    required property string avatarUrl
    required property bool hasQuote
    required property string quoteText
    required property bool canCopy
    required property bool canQuote
    required property bool canRecall
    required property bool hasMenu
    required property string copyText
    // The body's natural width; the bubble is at most 460 wide.
    property real bodyWidth: 0
    default property alias body: bodyBox.data
    readonly property color textColor: isOwn ? Theme.textOnOwnBubble : Theme.textOnSurface
    readonly property color secondaryColor: isOwn ? Theme.textSecondaryOnOwnBubble : Theme.textSecondary
    readonly property real bodyMaxWidth: Math.max(80, Math.min(460, width - 2 * (16 + 30 + 10))) - 24

    signal menuRequested(string messageId, bool canCopy, bool canQuote, bool canRecall, string copyText, point scenePosition)

    width: ListView.view ? ListView.view.width : 640
    implicitHeight: Math.max(avatarItem.height, bubble.height + 4 + timeText.implicitHeight) + 16

    Avatar {
        id: avatarItem
        objectName: "rowAvatar"
        size: 30
        source: row.avatarUrl
        outlined: !row.isOwn
        x: row.isOwn ? row.width - 16 - size : 16
        y: 8
    }

    Rectangle {
        id: bubble
        objectName: "bubble"
        x: row.isOwn ? avatarItem.x - 10 - width : avatarItem.x + avatarItem.width + 10
        y: 8
        width: Math.min(row.bodyMaxWidth, Math.max(row.bodyWidth, quote.item ? (quote.item as QuoteCard).implicitWidth : 0)) + 24
        height: content.height + 20
        radius: 12
        color: row.isOwn ? Theme.bubbleOwn : Theme.bubbleOther

        Column {
            id: content
            x: 12
            y: 10
            width: bubble.width - 24
            spacing: 6
            // Made only for a message that quotes one: most rows don't. As tall as the card is now: a
            // Loader given only a width keeps the card's first height (two lines while the bubble was
            // still narrow), which left a blank band under the card.
            Item {
                width: parent.width
                height: quote.item ? (quote.item as QuoteCard).implicitHeight : 0
                visible: quote.active
                Loader {
                    id: quote
                    active: row.hasQuote
                    width: parent.width
                    sourceComponent: QuoteCard {
                        text: row.quoteText
                        own: row.isOwn
                    }
                }
            }
            // As tall as what it shows: a body's hidden parts (the loading box of a picture that has
            // loaded) leave no band under it, as childrenRect would.
            Item {
                id: bodyBox
                objectName: "bodyBox"
                width: parent.width
                height: {
                    let bottom = 0
                    for (let i = 0; i < children.length; ++i) {
                        const child = children[i]
                        if (child.visible)
                            bottom = Math.max(bottom, child.y + child.height)
                    }
                    return bottom
                }
            }
        }

        TapHandler {
            enabled: row.hasMenu
            acceptedButtons: Qt.RightButton
            onTapped: (eventPoint) => row.menuRequested(row.messageId, row.canCopy, row.canQuote, row.canRecall, row.copyText,
                                                        bubble.mapToItem(null, eventPoint.position.x, eventPoint.position.y))
        }
    }

    Text {
        id: timeText
        objectName: "timeLine"
        textFormat: Text.PlainText
        anchors.top: bubble.bottom
        anchors.topMargin: 4
        x: row.isOwn ? bubble.x + bubble.width - width : bubble.x
        text: row.timeText + (row.isOwn ? row.statusSuffix : "")
        color: Theme.textSecondary
        font.pixelSize: 11
    }
}
