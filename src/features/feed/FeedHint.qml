import QtQuick
import QtQuick.Controls
import Quorvel

// A centred hint: an icon, a text and, where given, a button under it.
Column {
    id: hint
    property string glyph: ""
    property string text: ""
    property string action: ""
    signal actionTriggered()
    spacing: 10
    width: Math.min(implicitWidth, parent ? parent.width - 40 : implicitWidth)

    Text {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        text: Theme.glyph(hint.glyph)
        font.family: Theme.iconFont
        font.pixelSize: 40
        color: Theme.textSecondary
    }
    Text {
        objectName: "hintText"
        textFormat: Text.PlainText
        width: Math.min(implicitWidth, 360)
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: hint.text
        font.pixelSize: 14
        color: Theme.textSecondary
    }
    Button {
        objectName: "hintAction"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: hint.action !== ""
        text: hint.action
        onClicked: hint.actionTriggered()
    }
}
