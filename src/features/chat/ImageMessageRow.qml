import QtQuick
import QtQuick.Controls
import Quorvel

// An image message: the picture within 260 by 260 in its own shape, corners rounded; a box with a spinner
// while it loads and with a broken image when it fails; "[图片]" when the content has no address.
MessageBubbleRow {
    id: row
    objectName: "imageRow"
    required property string mediaUrl
    // The address when it may be loaded (http or https), else "".
    required property string imageSource
    readonly property bool noAddress: mediaUrl === ""
    readonly property int imageStatus: noAddress ? Image.Null : (imageSource === "" ? Image.Error : picture.status)
    bodyWidth: noAddress ? placeholder.implicitWidth : (imageStatus === Image.Ready ? picture.width : 160)

    Row {
        id: placeholder
        objectName: "imagePlaceholder"
        visible: row.noAddress
        spacing: 6
        Text {
            textFormat: Text.PlainText
            text: Theme.icon("image")
            font.family: Theme.iconFont
            font.pixelSize: 18
            color: row.secondaryColor
        }
        Text { textFormat: Text.PlainText; text: "[图片]"; color: row.textColor; font.pixelSize: 14 }
    }
    Rectangle {
        objectName: "imageBox"
        visible: !row.noAddress && row.imageStatus !== Image.Ready
        width: 160
        height: 120
        radius: 8
        color: Theme.pictureLoading
        BusyIndicator {
            objectName: "imageLoading"
            anchors.centerIn: parent
            width: 28
            height: 28
            visible: row.imageStatus === Image.Loading
            running: visible
        }
        Column {
            objectName: "imageFailed"
            anchors.centerIn: parent
            spacing: 4
            visible: row.imageStatus === Image.Error
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: Theme.icon("brokenImage")
                font.family: Theme.iconFont
                font.pixelSize: 28
                color: row.secondaryColor
            }
            Text { textFormat: Text.PlainText; text: "图片加载失败"; color: row.secondaryColor; font.pixelSize: 12 }
        }
    }
    // The picture keeps its shape: scaled down to fit 260 by 260 (and the bubble), its corners rounded.
    NetworkImage {
        id: picture
        objectName: "picture"
        readonly property real fit: implicitWidth > 0 && implicitHeight > 0
            ? Math.min(1, Math.min(260, row.bodyMaxWidth) / implicitWidth, 260 / implicitHeight) : 1
        visible: status === Image.Ready
        address: row.imageSource
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: 260
        sourceSize.height: 260
        width: Math.round(implicitWidth * fit)
        height: Math.round(implicitHeight * fit)
        RoundedCorners {
            objectName: "pictureCorners"
            anchors.fill: parent
            radius: 8
            backdrop: row.isOwn ? Theme.bubbleOwn : Theme.bubbleOther
        }
    }
}
