import QtQuick
import Quorvel

// One hit: its avatar or type icon, title and subtitle, and for a hit that cannot open the reason at the
// right, the whole row at half opacity. A click is reported to the dialog, which opens the hit.
Item {
    id: tile
    required property int index
    required property string type
    required property string title
    required property string subtitle
    required property string avatar
    required property string iconName
    required property bool openable
    required property string blockReason
    signal clicked()
    objectName: "hit_" + title
    height: 56
    opacity: openable ? 1 : 0.5
    // Half opacity over the row as one picture: item by item, the avatar's corners (covered with the
    // backdrop) would let the square picture under them show through.
    layer.enabled: !openable

    HoverHandler { id: hover }
    PressTap { onTapped: tile.clicked() }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: hover.hovered ? Theme.hover : "transparent"
    }
    // A user's avatar; any other hit's type icon in a rounded square.
    Item {
        id: lead
        x: 8
        width: 32
        height: 32
        anchors.verticalCenter: parent.verticalCenter
        Avatar {
            objectName: "hitAvatar"
            visible: tile.type === "USER"
            size: 32
            source: tile.avatar
            backdrop: hover.hovered ? Theme.hover : Theme.surface
        }
        Rectangle {
            visible: tile.type !== "USER"
            anchors.fill: parent
            radius: 8
            color: Theme.raised
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: Theme.icon(tile.iconName)
                font.family: Theme.iconFont
                font.pixelSize: 18
                color: Theme.primary
            }
        }
    }
    Column {
        anchors.left: lead.right
        anchors.leftMargin: 12
        anchors.right: reason.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: tile.title
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.textOnSurface
            font.pixelSize: 14
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            visible: tile.subtitle !== ""
            text: tile.subtitle
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.textSecondary
            font.pixelSize: 12
        }
    }
    Text {
        id: reason
        textFormat: Text.PlainText
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: tile.openable ? "" : tile.blockReason
        color: Theme.textSecondary
        font.pixelSize: 11
    }
}
