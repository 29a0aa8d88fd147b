import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// One conversation of the list: avatar, pin, name and time; the preview, muted, "[@我]" and the unread
// badge. A click chooses it; a right click asks the page for the conversation menu.
ItemDelegate {
    id: tile
    required property string conversationId
    required property string name
    // An http or https address, or "" for the letter.
    required property string avatar
    required property string avatarLetter
    required property string preview
    required property string timeText
    required property string unreadBadge
    required property string mentionText
    required property bool pinned
    required property bool muted
    required property bool online
    required property bool selected
    objectName: "tile_" + conversationId
    implicitHeight: 68
    padding: 0
    focusPolicy: Qt.NoFocus

    signal chosen(string conversationId)
    signal menuRequested(string conversationId, string name, bool pinned, bool muted, point scenePosition)
    onClicked: chosen(conversationId)

    // The right button only opens the menu: an area that takes the right press, so the tile (a button)
    // never sees it as a press of its own and does not choose the conversation (which would read it).
    MouseArea {
        objectName: "tileMenuArea"
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: (mouse) => tile.menuRequested(tile.conversationId, tile.name, tile.pinned, tile.muted,
                                                 tile.mapToItem(null, mouse.x, mouse.y))
    }

    RowLayout {
        spacing: 10
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        Avatar {
            size: 40
            source: tile.avatar
            letter: tile.avatarLetter
            online: tile.online
            backdrop: tile.selected ? Theme.selectedRow : (tile.hovered ? Theme.hover : Theme.background)
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "tilePin"
                    textFormat: Text.PlainText
                    visible: tile.pinned
                    text: Theme.icon("pin")
                    font.family: Theme.iconFont
                    font.pixelSize: 14
                    color: Theme.primary
                }
                Text {
                    objectName: "tileName"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: tile.name
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.textOnSurface
                    font.pixelSize: 14
                    font.bold: true
                }
                Text {
                    textFormat: Text.PlainText
                    text: tile.timeText
                    color: Theme.textSecondary
                    font.pixelSize: 11
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "tilePreview"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: tile.preview
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.textSecondary
                    font.pixelSize: 12
                }
                Text {
                    textFormat: Text.PlainText
                    visible: tile.muted
                    text: Theme.icon("muted")
                    font.family: Theme.iconFont
                    font.pixelSize: 14
                    color: Theme.textSecondary
                }
                Text {
                    objectName: "tileMention"
                    textFormat: Text.PlainText
                    visible: tile.mentionText !== ""
                    text: tile.mentionText
                    color: Theme.errorText
                    font.pixelSize: 12
                }
                Rectangle {
                    objectName: "tileBadge"
                    visible: tile.unreadBadge !== ""
                    implicitHeight: 18
                    implicitWidth: Math.max(18, children[0].implicitWidth + 10)
                    radius: 9
                    color: tile.muted ? Theme.offline : Theme.badge
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: tile.unreadBadge
                        color: Theme.textOnSurface
                        font.pixelSize: 10
                        font.bold: true
                    }
                }
            }
        }
    }
    background: Rectangle {
        color: tile.selected ? Theme.selectedRow : (tile.hovered ? Theme.hover : "transparent")
    }
}
