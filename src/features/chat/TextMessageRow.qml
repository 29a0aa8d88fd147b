import QtQuick
import Quorvel

// A text message (and every type without a body of its own): the content with its links.
MessageBubbleRow {
    id: row
    objectName: "textRow"
    required property string content
    bodyWidth: body.implicitWidth
    LinkText {
        id: body
        objectName: "messageText"
        width: parent.width
        text: row.content
        color: row.textColor
        linkColor: row.isOwn ? Theme.linkOnOwnBubble : Theme.linkOnOtherBubble
        font.pixelSize: 14
        menuEnabled: false
    }
}
