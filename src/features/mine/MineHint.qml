import QtQuick
import QtQuick.Controls
import Quorvel

// The posts panel's empty or failed state: an icon, a centred text and an optional button.
Column {
    id: hint
    required property string text
    property string buttonText: ""
    signal action()

    spacing: 12
    Text {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        text: Theme.icon("article")
        font.family: Theme.iconFont
        font.pixelSize: 44
        color: Theme.textSecondary
    }
    Text {
        objectName: "hintText"
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        text: hint.text
        color: Theme.textSecondary
        font.pixelSize: 14
    }
    Button {
        objectName: "hintButton"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: hint.buttonText !== ""
        text: hint.buttonText
        onClicked: hint.action()
    }
}
