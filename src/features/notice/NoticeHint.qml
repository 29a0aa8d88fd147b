import QtQuick
import QtQuick.Controls
import Quorvel

// A centred hint of the notices list: the bell, a text and an optional button.
Column {
    id: hint
    property string text: ""
    property string buttonText: ""
    signal buttonClicked()
    spacing: 10
    Text {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        text: Theme.socialIcon("bell")
        font.family: Theme.iconFont
        font.pixelSize: 40
        color: Theme.textSecondary
    }
    Text {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        text: hint.text
        font.pixelSize: 14
        color: Theme.textSecondary
    }
    Button {
        id: button
        anchors.horizontalCenter: parent.horizontalCenter
        visible: hint.buttonText !== ""
        text: hint.buttonText
        onClicked: hint.buttonClicked()
        contentItem: Text {
            textFormat: Text.PlainText
            text: button.text
            color: Theme.primary
            font.pixelSize: 13
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 6
            color: button.hovered ? Theme.primaryHover : "transparent"
            border.color: Theme.cardBorder
            FocusRing { shown: button.visualFocus; controlRadius: 6 }
        }
    }
}
