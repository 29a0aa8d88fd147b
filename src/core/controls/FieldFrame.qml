import QtQuick
import Quorvel

// The frame of a text field or area: the field colour, a thin divider-coloured border, the accent while the
// field has the keyboard focus. Set it as the field's background.
Rectangle {
    required property bool focused
    implicitHeight: 36
    radius: 8
    color: Theme.field
    border.width: 1
    border.color: focused ? Theme.primary : Theme.divider
}
