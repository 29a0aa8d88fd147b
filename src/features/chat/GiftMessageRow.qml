import QtQuick
import Quorvel

// A gift: its icon with rounded corners (the gift symbol when it has none or it fails), "送出 玫瑰 ×2"
// and the remark.
MessageBubbleRow {
    id: row
    objectName: "giftRow"
    required property string giftText
    required property string giftRemark
    // An http or https address, or "".
    required property string giftIcon
    bodyWidth: line.implicitWidth
    Row {
        id: line
        spacing: 8
        Item {
            width: 28
            height: 28
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "giftSymbol"
                textFormat: Text.PlainText
                anchors.centerIn: parent
                visible: icon.status !== Image.Ready
                text: Theme.icon("gift")
                font.family: Theme.iconFont
                font.pixelSize: 24
                color: Theme.badge
            }
            Image {
                id: icon
                objectName: "giftIcon"
                anchors.fill: parent
                source: row.giftIcon
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: 56
                sourceSize.height: 56
                visible: status === Image.Ready
                RoundedCorners {
                    objectName: "giftIconCorners"
                    anchors.fill: parent
                    radius: 6
                    backdrop: row.isOwn ? Theme.bubbleOwn : Theme.bubbleOther
                }
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "giftText"
                textFormat: Text.PlainText
                text: row.giftText
                color: row.textColor
                font.pixelSize: 14
                font.bold: true
            }
            Text {
                objectName: "giftRemark"
                textFormat: Text.PlainText
                visible: row.giftRemark !== ""
                text: row.giftRemark
                color: row.secondaryColor
                font.pixelSize: 12
            }
        }
    }
}
