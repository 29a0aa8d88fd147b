import QtQuick
import Quorvel

// The visible keyboard focus of a control with a background of its own: a ring just outside the control,
// shown while `shown` holds (the control's visualFocus, or active focus reached by Tab). Put it in the
// control's background.
Rectangle {
    required property bool shown
    property real controlRadius: 0
    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -(Theme.focusRingWidth + 1)
    radius: controlRadius + Theme.focusRingWidth + 1
    color: "transparent"
    border.color: Theme.focusRing
    border.width: Theme.focusRingWidth
    visible: shown
}
