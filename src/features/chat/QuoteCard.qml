import QtQuick
import Quorvel

// The quoted message inside a bubble: a narrow bar and the quote's text on at most two lines.
Rectangle {
    id: card
    objectName: "quoteCard"
    property string text: ""
    property bool own: false
    implicitWidth: label.implicitWidth + 18
    implicitHeight: label.implicitHeight + 10
    radius: 6
    color: own ? Theme.quoteOnOwnBubble : Theme.quoteOnOtherBubble
    Rectangle { width: 3; height: parent.height; radius: 1; color: Theme.quoteBar }
    Text {
        id: label
        objectName: "quoteText"
        textFormat: Text.PlainText
        x: 11
        y: 5
        width: card.width - 16
        text: card.text
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: card.own ? Theme.textSecondaryOnOwnBubble : Theme.textSecondary
        font.pixelSize: 12
    }
}
