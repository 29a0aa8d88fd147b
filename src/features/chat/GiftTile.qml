import QtQuick
import QtQuick.Controls
import Quorvel

// One gift of the panel's grid: its image (the gift symbol without one), name and price.
Item {
    id: tile
    // The id in decimal (ids are 64-bit).
    required property string giftKey
    required property string name
    // An http or https address, or "".
    required property string icon
    required property double price
    required property int currencyType
    required property string priceText
    objectName: "giftTile_" + name
    signal chosen(string giftKey, string name, double price, int currencyType)

    AbstractButton {
        id: button
        objectName: "giftTileButton"
        anchors.fill: parent
        padding: 6
        onClicked: tile.chosen(tile.giftKey, tile.name, tile.price, tile.currencyType)

        Column {
            anchors.fill: parent
            anchors.margins: button.padding
            spacing: 4
            Item {
                width: 56
                height: 56
                anchors.horizontalCenter: parent.horizontalCenter
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    visible: image.status !== Image.Ready
                    text: Theme.icon("gift")
                    font.family: Theme.iconFont
                    font.pixelSize: 40
                    color: Theme.badge
                }
                Image {
                    id: image
                    anchors.fill: parent
                    source: tile.icon
                    asynchronous: true
                    fillMode: Image.PreserveAspectFit
                    sourceSize.width: 112
                    sourceSize.height: 112
                    visible: status === Image.Ready
                }
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: tile.name
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textOnSurface
                font.pixelSize: 13
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: tile.priceText
                color: Theme.textSecondary
                font.pixelSize: 12
            }
        }
        background: Rectangle {
            radius: 8
            color: button.hovered ? Theme.hover : "transparent"
            FocusRing { shown: button.visualFocus; controlRadius: 8 }
        }
    }
}
