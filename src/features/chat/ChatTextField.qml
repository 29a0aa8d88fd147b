import QtQuick
import QtQuick.Controls
import Quorvel

// A one-line field of the chat tab in the dark theme.
TextField {
    id: field
    implicitHeight: 36
    leftPadding: 12
    color: Theme.textOnSurface
    placeholderTextColor: Theme.textSecondary
    selectionColor: Theme.primary
    selectedTextColor: Theme.textOnAccent
    font.pixelSize: 14
    background: FieldFrame { focused: field.activeFocus }
}
