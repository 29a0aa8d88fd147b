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
    readonly property string address: ContactsControllers.imageAddress(source)

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.raised
        visible: !canvas.drawn
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: avatar.personIcon ? Theme.icon("person") : avatar.letter
            font.family: avatar.personIcon ? Theme.iconFont : Theme.textFont
            font.pixelSize: avatar.radius * (avatar.personIcon ? 1.1 : 0.85)
            color: Theme.textOnSurface
        }
    }
    // The canvas clips the picture to the circle; the letter shows until it has been drawn.
    Canvas {
        id: canvas
        anchors.fill: parent
        property bool drawn: false
        readonly property string shown: avatar.address
        function fetch() {
            if (shown !== "" && !isImageLoaded(shown))
                loadImage(shown)
            requestPaint()
        }
        onShownChanged: fetch()
        Component.onCompleted: fetch()
        onImageLoaded: requestPaint()
        onAvailableChanged: requestPaint()
        onVisibleChanged: if (visible) requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (shown === "" || !isImageLoaded(shown) || isImageError(shown)) {
                drawn = false
                return
            }
            ctx.save()
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, Math.min(width, height) / 2, 0, 2 * Math.PI)
            ctx.closePath()
            ctx.clip()
            ctx.drawImage(shown, 0, 0, width, height)
            ctx.restore()
            drawn = true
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
