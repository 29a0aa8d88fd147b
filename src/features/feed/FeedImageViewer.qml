import QtQuick
import QtQuick.Controls
import Quorvel

// The full-window image viewer over a post's images: zoom with the wheel, pan by dragging, arrows and a
// counter for more than one image, closed by a click on the image area, the close button or Esc.
Popup {
    id: viewer
    objectName: "imageViewer"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0

    property FeedImagePager pager: FeedImagePager {}

    function showImages(urls, index) {
        pager.show(urls, index)
        zoom.scale = 1
        zoom.x = 0
        zoom.y = 0
        open()
    }

    Overlay.modal: Rectangle { color: Theme.feedViewerBarrier }
    background: Item {}

    Item {
        anchors.fill: parent
        // Left and Right page through the images as the arrows do.
        focus: true
        Keys.onLeftPressed: if (viewer.pager.showLeft) viewer.pager.previous()
        Keys.onRightPressed: if (viewer.pager.showRight) viewer.pager.next()
        Item {
            id: zoom
            width: parent.width
            height: parent.height
            NetworkImage {
                id: image
                objectName: "viewerImage"
                anchors.fill: parent
                anchors.margins: 40
                asynchronous: true
                fillMode: Image.PreserveAspectFit
                address: viewer.pager.current
                sourceSize.width: Math.max(1, Math.ceil(width * 2))
                sourceSize.height: Math.max(1, Math.ceil(height * 2))
            }
            DragHandler { target: zoom }
            WheelHandler {
                target: zoom
                property: "scale"
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            }
            PressTap { onTapped: viewer.close() }
        }
        BusyIndicator {
            anchors.centerIn: parent
            width: 26
            height: 26
            running: image.status === Image.Loading
            visible: running
        }
        Text {
            objectName: "viewerFailed"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            visible: image.status === Image.Error
            text: FeedMedia.imageFailedText
            font.pixelSize: 14
            color: Theme.textOnSurface
        }

        IconButton {
            objectName: "viewerLeft"
            visible: viewer.pager.showLeft
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            diameter: 44
            iconSize: 28
            tint: Theme.textOnSurface
            fill: Theme.feedViewerButton
            iconName: "chevronLeft"
            onClicked: viewer.pager.previous()
        }
        IconButton {
            objectName: "viewerRight"
            visible: viewer.pager.showRight
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            diameter: 44
            iconSize: 28
            tint: Theme.textOnSurface
            fill: Theme.feedViewerButton
            iconName: "chevronRight"
            onClicked: viewer.pager.next()
        }
        IconButton {
            objectName: "viewerClose"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 16
            diameter: 44
            iconSize: 28
            tint: Theme.textOnSurface
            fill: Theme.feedViewerButton
            iconName: "close"
            onClicked: viewer.close()
            tip: "关闭（Esc）"
        }
        Rectangle {
            visible: viewer.pager.counterText !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            width: counter.implicitWidth + 20
            height: 28
            radius: 14
            color: Theme.feedViewerButton
            Text {
                id: counter
                objectName: "viewerCounter"
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: viewer.pager.counterText
                font.pixelSize: 13
                color: Theme.textOnSurface
            }
        }
    }
}
