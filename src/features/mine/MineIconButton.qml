import QtQuick
import QtQuick.Controls
import Quorvel

// A flat icon button, with an optional number after the icon; hover and focus show behind it.
ToolButton {
    id: button
    required property string iconName
    property string countText: ""
    property color tint: Theme.textSecondary
    property int iconSize: 18
    property string tip: ""

    focusPolicy: Qt.StrongFocus
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
    contentItem: Row {
        spacing: 4
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: Theme.icon(button.iconName)
            font.family: Theme.iconFont
            font.pixelSize: button.iconSize
            color: button.tint
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            visible: button.countText !== ""
            text: button.countText
            font.pixelSize: 13
            color: Theme.textSecondary
        }
    }
    background: Rectangle {
        implicitWidth: 32
        implicitHeight: 32
        radius: 8
        color: button.down ? Theme.raised : (button.hovered ? Theme.hover : "transparent")
        FocusRing { shown: button.visualFocus; controlRadius: 8 }
    }
}
