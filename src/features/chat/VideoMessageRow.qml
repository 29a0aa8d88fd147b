import QtQuick
import QtQuick.Controls
import Quorvel

// A video message: "[视频]" and, with an address, "打开", which hands it to the system's player.
MessageBubbleRow {
    id: row
    objectName: "videoRow"
    required property string mediaUrl
    bodyWidth: line.implicitWidth
    Row {
        id: line
        spacing: 6
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: Theme.icon("video")
            font.family: Theme.iconFont
            font.pixelSize: 18
            color: row.secondaryColor
        }
        Text { textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter; text: "[视频]"; color: row.textColor; font.pixelSize: 14 }
        Button {
            id: open
            objectName: "videoOpen"
            visible: row.mediaUrl !== ""
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            padding: 4
            onClicked: ChatViews.openVideo(row.mediaUrl)
            contentItem: Text {
                textFormat: Text.PlainText
                text: "打开"
                font.pixelSize: 13
                color: row.isOwn ? Theme.linkOnOwnBubble : Theme.linkOnOtherBubble
            }
            background: Rectangle {
                radius: 4
                color: open.hovered ? Theme.bubbleHover : "transparent"
                FocusRing { shown: open.visualFocus; controlRadius: 4 }
            }
        }
    }
}
