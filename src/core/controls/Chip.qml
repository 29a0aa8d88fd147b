import QtQuick
import QtQuick.Controls
import Quorvel

// A rounded chip. A choice (gift levels, search scopes, history categories, genders) is filled with the
// accent while checked; reached by Tab, a click leaves the focus where it was. A tag (interactive false: a
// status, a relation, a label) is its text in the tint on the tint at low opacity and takes no input.
AbstractButton {
    id: chip
    property bool interactive: true
    property color tint: Theme.textSecondary
    property int fontSize: interactive ? 13 : 12
    checkable: false
    enabled: interactive
    implicitHeight: interactive ? 30 : 22
    implicitWidth: contentItem.implicitWidth + (interactive ? 26 : 14)
    focusPolicy: interactive ? Qt.TabFocus : Qt.NoFocus
    hoverEnabled: interactive
    contentItem: Text {
        objectName: "chipText"
        textFormat: Text.PlainText
        text: chip.text
        font.pixelSize: chip.fontSize
        font.bold: chip.interactive && chip.checked
        color: !chip.interactive ? chip.tint : (chip.checked ? Theme.textOnAccent : Theme.textOnSurface)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: height / 2
        color: !chip.interactive ? Theme.tagFill(chip.tint)
                                 : (chip.checked ? Theme.primary : (chip.hovered ? Theme.hover : Theme.raised))
        border.width: chip.interactive ? 1 : 0
        border.color: chip.checked ? Theme.primary : Theme.cardBorder
        FocusRing { shown: chip.visualFocus; controlRadius: height / 2 }
    }
}
