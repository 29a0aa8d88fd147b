import QtQuick
import Quorvel

// A centred hint: a large people icon, the text, and an optional button under it.
Column {
    id: hint
    required property string text
    property string buttonText: ""
    signal activated()
    spacing: 12
    Text {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        text: Theme.icon("people")
        font.family: Theme.iconFont
        font.pixelSize: 48
        color: Theme.divider
    }
    Text {
        objectName: "hintText"
        textFormat: Text.PlainText
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: hint.text
        font.pixelSize: 14
        color: Theme.textSecondary
    }
    SocialButton {
        objectName: "hintButton"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: hint.buttonText !== ""
        text: hint.buttonText
        onClicked: hint.activated()
    }
}
