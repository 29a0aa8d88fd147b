import QtQuick
import QtQuick.Controls
import Quorvel

// An entry of the chat tab's menus; a hidden entry takes no room.
MenuItem {
    id: item
    property bool danger: false
    implicitHeight: visible ? 32 : 0
    height: visible ? implicitHeight : 0
    leftPadding: 14
    rightPadding: 14
    contentItem: Text {
        textFormat: Text.PlainText
        text: item.text
        font.pixelSize: 13
        color: item.danger ? Theme.danger : Theme.textOnSurface
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitWidth: 140
        color: item.highlighted ? Theme.divider : "transparent"
        radius: 4
    }
}
