import QtQuick
import Quorvel

// A round avatar: the image when its address is http(s) and loads, else the letter on a raised disc;
// optionally a green dot at the lower right.
Item {
    id: avatar
    required property string source
    property string letter: ""
    property bool onlineDot: false
    property bool personIcon: false
    property real radius: 18
    implicitWidth: radius * 2
    implicitHeight: radius * 2
    readonly property string address: SocialControllers.imageAddress(source)

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.raised
        visible: !canvas.loaded
        Text {
            anchors.centerIn: parent
            text: avatar.personIcon ? Theme.icon("person") : avatar.letter
            font.family: avatar.personIcon ? Theme.iconFont : Theme.textFont
            font.pixelSize: avatar.radius * (avatar.personIcon ? 1.1 : 0.85)
            color: Theme.textOnSurface
        }
    }
    // Canvas clips the picture to the circle.
    Canvas {
        id: canvas
        anchors.fill: parent
        property bool loaded: false
        property string shown: avatar.address
        onShownChanged: {
            loaded = false
            if (shown !== "") {
                if (isImageLoaded(shown)) { loaded = true; requestPaint() } else loadImage(shown)
            }
            requestPaint()
        }
        Component.onCompleted: if (shown !== "") loadImage(shown)
        onImageLoaded: {
            loaded = shown !== "" && isImageLoaded(shown) && !isImageError(shown)
            requestPaint()
        }
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (!loaded) return
            ctx.save()
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, Math.min(width, height) / 2, 0, 2 * Math.PI)
            ctx.closePath()
            ctx.clip()
            ctx.drawImage(shown, 0, 0, width, height)
            ctx.restore()
        }
    }
    Rectangle {
        objectName: "onlineDot"
        visible: avatar.onlineDot
        width: Math.max(9, avatar.radius * 0.5)
        height: width
        radius: width / 2
        color: Theme.online
        border.width: 2
        border.color: Theme.surface
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
