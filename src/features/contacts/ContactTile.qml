import QtQuick
import QtQuick.Controls
import Quorvel

// One contact of the list: avatar (with the online dot), display name ("已注销" after a cancelled account's),
// and "昵称：…" under a remark. Highlighted while selected.
ItemDelegate {
    id: tile
    required property int index
    required property string userKey
    required property string name
    required property string nicknameLine
    required property string avatar
    required property string avatarLetter
    required property bool onlineDot
    required property bool cancelled
    required property bool selected
    objectName: "contactTile_" + userKey
    height: 58
    focusPolicy: Qt.StrongFocus
    contentItem: Row {
        spacing: 10
        Avatar {
            anchors.verticalCenter: parent.verticalCenter
            size: 36
            source: tile.avatar
            letter: tile.avatarLetter
            online: tile.onlineDot
            backdrop: tile.selected ? Theme.selectedRow : (tile.hovered ? Theme.hover : Theme.background)
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: tile.availableWidth - 46
            spacing: 2
            Row {
                width: parent.width
                spacing: 6
                Text {
                    objectName: "tileName"
                    textFormat: Text.PlainText
                    width: Math.min(implicitWidth, parent.width - (tile.cancelled ? 46 : 0))
                    text: tile.name
                    font.pixelSize: 14
                    color: Theme.textOnSurface
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "tileCancelled"
                    textFormat: Text.PlainText
                    visible: tile.cancelled
                    anchors.verticalCenter: parent.verticalCenter
                    text: "已注销"
                    font.pixelSize: 11
                    color: Theme.cancelled
                }
            }
            Text {
                textFormat: Text.PlainText
                visible: tile.nicknameLine !== ""
                width: parent.width
                text: tile.nicknameLine
                font.pixelSize: 12
                color: Theme.textSecondary
                elide: Text.ElideRight
            }
        }
    }
    background: Rectangle {
        color: tile.selected ? Theme.selectedRow : (tile.hovered ? Theme.hover : "transparent")
        FocusRing { shown: tile.visualFocus }
    }
}
