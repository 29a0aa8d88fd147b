import QtQuick
import Quorvel

// A person's avatar: the picture of an http(s) address cropped to the shape, or, when there is no such
// address or the picture cannot be loaded, the given letter (a picture of the letter provider) or else the
// person icon on a raised disc;
// optionally the green online dot at the lower right. Round unless `round` is false (then a square with
// slightly rounded corners).
Item {
    id: avatar
    property string source: ""
    property int size: 36
    property bool round: true
    // Shown instead of the person icon when set (the first character of a name).
    property string letter: ""
    // The person icon's outline instead of the filled icon.
    property bool outlined: false
    property bool online: false
    // What lies around the avatar: the picture's corners are covered with it, which makes the shape (the
    // software renderer has no masks), and it rims the online dot.
    property color backdrop: Theme.background
    readonly property string address: ImageAddress.loadable(source)
    readonly property bool showsImage: image.status === Image.Ready
    readonly property real cornerRadius: round ? size / 2 : Math.round(size * 0.2)
    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    // The letter on its disc, as one picture: every letter avatar of a list is then drawn in one go.
    Image {
        objectName: "avatarLetter"
        anchors.fill: parent
        visible: !avatar.showsImage && avatar.letter !== ""
        source: visible ? "image://letter/" + (avatar.round ? "round" : "square") + "/"
                          + encodeURIComponent(String(Theme.raised)) + "/" + encodeURIComponent(String(Theme.textOnSurface))
                          + "/" + encodeURIComponent(Theme.textFont) + "/" + encodeURIComponent(avatar.letter)
                        : ""
        sourceSize.width: Math.ceil(avatar.size * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(avatar.size * Screen.devicePixelRatio)
    }
    // The person icon on a raised disc.
    Rectangle {
        anchors.fill: parent
        radius: avatar.cornerRadius
        color: Theme.raised
        visible: !avatar.showsImage && avatar.letter === ""
        Text {
            objectName: "avatarPlaceholder"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: Theme.icon(avatar.outlined ? "personOutline" : "person")
            font.family: Theme.iconFont
            font.pixelSize: Math.round(avatar.size * 0.62)
            color: Theme.textSecondary
        }
    }
    NetworkImage {
        id: image
        objectName: "avatarImage"
        anchors.fill: parent
        address: avatar.address
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: avatar.size * 2
        sourceSize.height: avatar.size * 2
        visible: avatar.showsImage
    }
    // The picture's corners covered with the backdrop: a ring whose inner edge is the avatar's outline.
    Rectangle {
        readonly property real ring: Math.ceil(avatar.size * 0.21)
        visible: avatar.showsImage
        anchors.fill: parent
        anchors.margins: -ring
        radius: avatar.cornerRadius + ring
        color: "transparent"
        border.width: ring
        border.color: avatar.backdrop
    }
    Rectangle {
        objectName: "onlineDot"
        visible: avatar.online
        width: Math.max(9, Math.round(avatar.size * 0.28))
        height: width
        radius: width / 2
        x: avatar.width - width + 1
        y: avatar.height - height + 1
        color: Theme.online
        border.color: avatar.backdrop
        border.width: 2
    }
}
