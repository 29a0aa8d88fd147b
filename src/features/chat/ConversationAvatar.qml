import QtQuick
import Quorvel

// The avatar of a conversation: a circle of radius 20 with the network image, or the first character of
// the name on a plain background; a green dot at the lower right while a one-to-one partner is online.
Item {
    id: avatar
    property string source: ""
    property string letter: "?"
    property bool online: false
    property color backdrop: Theme.background
    implicitWidth: 40
    implicitHeight: 40

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: Theme.raised
        visible: image.status !== Image.Ready
        Text {
            objectName: "avatarLetter"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: avatar.letter
            color: Theme.textOnSurface
            font.pixelSize: 17
            font.bold: true
        }
    }
    Image {
        id: image
        anchors.fill: parent
        source: avatar.source
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: 80
        sourceSize.height: 80
        visible: status === Image.Ready
    }
    // The image's corners covered with the backdrop: the circle (the software renderer has no masks).
    Rectangle {
        visible: image.status === Image.Ready
        anchors.fill: parent
        anchors.margins: -9
        radius: width / 2
        color: "transparent"
        border.width: 9
        border.color: avatar.backdrop
    }
    Rectangle {
        objectName: "onlineDot"
        visible: avatar.online
        width: 12
        height: 12
        radius: 6
        x: parent.width - 11
        y: parent.height - 11
        color: Theme.online
        border.color: avatar.backdrop
        border.width: 2
    }
}
