import QtQuick
import QtQuick.Controls
import Quorvel

// A choice chip (gift levels, search categories): filled with the accent while chosen.
AbstractButton {
    id: chip
    checkable: false
    implicitHeight: 30
    implicitWidth: contentItem.implicitWidth + 26
    focusPolicy: Qt.TabFocus
    contentItem: Text {
        textFormat: Text.PlainText
        text: chip.text
        font.pixelSize: 13
        color: chip.checked ? Theme.textOnAccent : Theme.textOnSurface
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: height / 2
        color: chip.checked ? Theme.primary : (chip.hovered ? Theme.hover : Theme.raised)
        border.color: chip.checked ? Theme.primary : Theme.cardBorder
        border.width: 1
        FocusRing { shown: chip.visualFocus; controlRadius: height / 2 }
    }
}
