import QtQuick
import Quorvel

// One action under a post card: an icon of Theme's icons and a label in one colour, the whole clickable. The
// card keeps this lightweight item rather than the shared IconButton: a button there took the wheel from the
// feed list, which then no longer scrolled under the pointer.
Item {
    id: action
    required property string icon
    required property color tint
    required property string label
    signal triggered()

    implicitWidth: row.implicitWidth + 8
    implicitHeight: 26

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: 4
        spacing: 4
        Text {
            textFormat: Text.PlainText
            text: Theme.icon(action.icon)
            font.family: Theme.iconFont
            font.pixelSize: 15
            color: action.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "actionLabel"
            textFormat: Text.PlainText
            text: action.label
            font.pixelSize: 13
            color: action.tint
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    // Takes the click, so the card under it does not open as well.
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: action.triggered()
    }
}
