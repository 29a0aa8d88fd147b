import QtQuick
import Quorvel

// One product of the grid: a square image (or the bag icon) over the name and the price line.
Rectangle {
    id: card
    required property int index
    required property string name
    required property string priceText
    required property string image
    // The colour around the card.
    property color backdrop: Theme.background
    signal open(int row)

    objectName: "productCard"
    color: Theme.surface
    radius: 10
    clip: true

    Column {
        anchors.fill: parent
        spacing: 6

        Rectangle {
            id: picture
            width: card.width
            height: card.width
            color: Theme.field
            // Fetched again when the connection returns, after a failure.
            NetworkImage {
                id: photo
                objectName: "productImage"
                anchors.fill: parent
                address: card.image
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: 240
                sourceSize.height: 240
                asynchronous: true
                visible: status === Image.Ready
            }
            Text {
                objectName: "imageFallback"
                textFormat: Text.PlainText
                anchors.centerIn: parent
                visible: photo.status !== Image.Ready
                text: Theme.icon("bag")
                font.family: Theme.iconFont
                font.pixelSize: 42
                color: Theme.textSecondary
            }
        }
        Text {
            objectName: "productName"
            textFormat: Text.PlainText
            x: 10
            width: card.width - 20
            text: card.name
            color: Theme.textOnSurface
            font.pixelSize: 14
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            objectName: "productPrice"
            textFormat: Text.PlainText
            x: 10
            text: card.priceText
            color: Theme.primary
            font.pixelSize: 15
            font.bold: true
        }
    }
    // The picture's square top corners rounded with the card's: covered with the page's colour around it.
    RoundedCorners {
        objectName: "productCorners"
        anchors.fill: parent
        radius: card.radius
        backdrop: card.backdrop
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.open(card.index)
    }
}
