import QtQuick
import Quorvel

// A small rounded label: the text in its colour on that colour at 16 % opacity.
Rectangle {
    id: chip
    property string text
    property color tint: Theme.textSecondary
    implicitWidth: label.implicitWidth + 14
    implicitHeight: 22
    radius: 11
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.16)
    Text {
        id: label
        objectName: "chipText"
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: chip.text
        font.pixelSize: 12
        color: chip.tint
    }
}
