import QtQuick
import Quorvel

// A circular avatar: the network image cropped to the circle, or the person icon when there is no
// address or the image cannot be loaded. The address is already http or https (or empty).
Item {
    id: avatar
    property int size: 30
    property string source: ""
    // The placeholder: filled person or its outline.
    property bool filled: true
    // What lies around the avatar: the image's corners are covered with it, which makes the circle
    // (the software renderer has no masks).
    property color backdrop: Theme.background
    readonly property bool showsImage: image.status === Image.Ready
    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.raised
        visible: !avatar.showsImage
        Text {
            objectName: "avatarPlaceholder"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: Theme.glyph(avatar.filled ? Theme.iconPerson : Theme.iconPersonOutline)
            font.family: Theme.iconFont
            font.pixelSize: Math.round(avatar.size * 0.62)
            color: Theme.textSecondary
        }
    }
    Image {
        id: image
        objectName: "avatarImage"
        anchors.fill: parent
        source: avatar.source
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: avatar.size * 2
        sourceSize.height: avatar.size * 2
        visible: avatar.showsImage
    }
    Rectangle {
        readonly property real ring: Math.ceil(avatar.size * 0.21)
        visible: avatar.showsImage
        anchors.fill: parent
        anchors.margins: -ring
        radius: width / 2
        color: "transparent"
        border.width: ring
        border.color: avatar.backdrop
    }
}
