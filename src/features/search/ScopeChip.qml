import QtQuick
import QtQuick.Controls
import Quorvel

// One choice chip of the search scopes; the selected one is filled with the accent colour.
AbstractButton {
    id: chip
    property bool selected: false
    implicitHeight: 30
    implicitWidth: contentItem.implicitWidth + 28
    // Reached by Tab; a click leaves the focus in the search field.
    focusPolicy: Qt.TabFocus
    contentItem: Text {
        textFormat: Text.PlainText
        text: chip.text
        font.pixelSize: 13
        font.bold: chip.selected
        color: chip.selected ? Theme.textOnAccent : Theme.textOnSurface
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 15
        color: chip.selected ? Theme.primary : (chip.hovered ? Theme.hover : Theme.raised)
        border.color: chip.selected ? Theme.primary : Theme.cardBorder
        FocusRing { shown: chip.visualFocus; controlRadius: 15 }
    }
}
