import QtQuick
import QtQuick.Controls
import Quorvel

// A post's media: nothing, the video box, one image or the grid. Images decode at their display size,
// off the UI thread; a click on an image asks for the viewer on the post's images.
Item {
    id: media
    required property feedPost post
    required property real maxHeight
    // The colour around the view: the pictures' corners are rounded by covering them with it.
    property color backdrop: Theme.background
    signal viewRequested(var urls, int index)

    readonly property int form: post.mediaForm
    implicitHeight: form === FeedMedia.FormNone ? 0
                  : form === FeedMedia.FormVideo ? FeedMedia.videoHeight
                  : form === FeedMedia.FormInvalid ? 90
                  : form === FeedMedia.FormSingle ? single.boxHeight
                  : FeedMedia.gridHeight(post.images.length, width)

    // The empty box: a broken-image icon and, when given, a text under it.
    component EmptyBox: Rectangle {
        id: box
        property string text: ""
        radius: 8
        color: Theme.feedImageLight
        Column {
            anchors.centerIn: parent
            spacing: 4
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: Theme.icon("brokenImage")
                font.family: Theme.iconFont
                font.pixelSize: 24
                color: Theme.textSecondary
            }
            Text {
                objectName: "emptyBoxText"
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                visible: box.text !== ""
                text: box.text
                font.pixelSize: 12
                color: Theme.textSecondary
            }
        }
    }
    component LoadingBox: Rectangle {
        property bool dark: false
        radius: 8
        color: dark ? Theme.feedImageDark : Theme.feedImageLight
        BusyIndicator {
            anchors.centerIn: parent
            width: 18
            height: 18
            running: parent.visible
        }
    }

    // One image, whole, on a dark background.
    Rectangle {
        id: single
        objectName: "singleImage"
        visible: media.form === FeedMedia.FormSingle
        width: media.width
        // A failed picture leaves the empty box with its text, no taller than the one of a bad address.
        readonly property real boxHeight: singleImage.status === Image.Ready && singleImage.implicitWidth > 0
            ? Math.min(media.maxHeight, Math.max(60, singleImage.implicitHeight * width / singleImage.implicitWidth))
            : singleImage.status === Image.Error ? 90 : media.maxHeight
        height: boxHeight
        radius: 8
        color: Theme.feedImageDark
        // Scaled to fit the box whole, centred. A fitted fill would decode the picture to cover both sides
        // of sourceSize (the larger of the two scales); stretched over the rectangle it fits in, it decodes
        // to fit them (the smaller scale), at the size it is drawn at.
        NetworkImage {
            id: singleImage
            objectName: "singlePicture"
            readonly property real fit: implicitWidth > 0 && implicitHeight > 0
                ? Math.min(single.width / implicitWidth, single.height / implicitHeight) : 0
            anchors.centerIn: parent
            width: implicitWidth * fit
            height: implicitHeight * fit
            asynchronous: true
            fillMode: Image.Stretch
            address: single.visible ? media.post.firstImage : ""
            sourceSize.width: Math.max(1, Math.ceil(media.width))
            sourceSize.height: Math.ceil(media.maxHeight)
        }
        LoadingBox { anchors.fill: parent; visible: singleImage.status === Image.Loading }
        EmptyBox { anchors.fill: parent; visible: singleImage.status === Image.Error; text: FeedMedia.imageFailedText }
        RoundedCorners { objectName: "singleCorners"; anchors.fill: parent; radius: 8; backdrop: media.backdrop }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: media.viewRequested(media.post.images, 0)
        }
    }

    // The grid: cells laid out by the C++ rules, each image cropped to its square. The cells stay for the
    // life of the view (nine, more only for a longer list) and only change their address: a card the list
    // reuses for another post keeps its cells, so scrolling through the feed neither builds nor drops any,
    // and a cell left unused lets its image go at once.
    readonly property int gridCount: form === FeedMedia.FormGrid ? post.images.length : 0
    Repeater {
        model: Math.max(9, media.gridCount)
        delegate: Item {
            id: cellItem
            required property int index
            readonly property bool used: index < media.gridCount
            readonly property rect cell: used ? FeedMedia.cell(index, media.gridCount, media.width) : Qt.rect(0, 0, 0, 0)
            objectName: "gridCell"
            visible: used
            x: cell.x
            y: cell.y
            width: cell.width
            height: cell.height
            clip: true
            NetworkImage {
                id: cellImage
                objectName: "cellPicture"
                anchors.fill: parent
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: Math.max(1, Math.ceil(cellItem.width))
                sourceSize.height: Math.max(1, Math.ceil(cellItem.height))
                address: cellItem.used ? media.post.images[cellItem.index] : ""
            }
            LoadingBox { anchors.fill: parent; radius: 6; visible: cellImage.status === Image.Loading }
            EmptyBox { anchors.fill: parent; radius: 6; visible: cellImage.status === Image.Error }
            RoundedCorners { objectName: "cellCorners"; anchors.fill: parent; radius: 6; backdrop: media.backdrop }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: media.viewRequested(media.post.images, cellItem.index)
            }
        }
    }

    // The video box: the cover, a veil, a play icon and the caption; a click opens the address outside.
    // Without a cover, or when it fails, the dark loading box; while it loads, the light one.
    Rectangle {
        objectName: "videoBox"
        visible: media.form === FeedMedia.FormVideo
        width: media.width
        height: FeedMedia.videoHeight
        radius: 8
        clip: true
        color: Theme.feedImageDark
        NetworkImage {
            id: cover
            anchors.fill: parent
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            address: parent.visible ? media.post.cover : ""
            sourceSize.width: Math.max(1, Math.ceil(media.width))
            sourceSize.height: FeedMedia.videoHeight
        }
        LoadingBox {
            objectName: "videoLoading"
            anchors.fill: parent
            visible: cover.status !== Image.Ready
            dark: cover.status !== Image.Loading
        }
        Rectangle { anchors.fill: parent; color: Theme.feedVeil; radius: 8 }
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: Theme.icon("play")
            font.family: Theme.iconFont
            font.pixelSize: 48
            color: Theme.textOnSurface
        }
        Text {
            objectName: "videoCaption"
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 8
            text: FeedMedia.videoCaption
            font.pixelSize: 12
            color: Theme.textOnSurface
        }
        RoundedCorners { objectName: "videoCorners"; anchors.fill: parent; radius: 8; backdrop: media.backdrop }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: FeedMedia.openVideo(media.post.videoAddress)
        }
    }

    EmptyBox {
        objectName: "invalidMedia"
        visible: media.form === FeedMedia.FormInvalid
        width: media.width
        height: 90
        text: "图片地址无效"
    }
}
