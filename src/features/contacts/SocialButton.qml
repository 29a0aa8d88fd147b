import QtQuick
import QtQuick.Controls
import Quorvel

// A secondary action: outlined in the given colour, an optional icon before the text; busy shows a spinner.
Button {
    id: button
    property string iconName: ""
    property color tint: Theme.primary
    property bool filled: false
    property bool busy: false
    implicitHeight: 36
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
    readonly property color ink: !enabled ? Theme.textDisabled : (filled ? Theme.textOnAccent : tint)

    contentItem: Item {
        implicitWidth: children[0].implicitWidth + 20
        implicitHeight: children[0].implicitHeight
        Row {
            anchors.centerIn: parent
            spacing: 4
            visible: !button.busy
            Text {
                textFormat: Text.PlainText
                visible: button.iconName !== ""
                text: Theme.icon(button.iconName)
                font.family: Theme.iconFont
                font.pixelSize: 16
                color: button.ink
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: button.text
                font.pixelSize: 13
                color: button.ink
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: button.busy
            running: visible
            width: 20
            height: 20
        }
    }
    background: Rectangle {
        radius: 8
        color: button.filled ? (button.enabled ? button.tint : Theme.primaryDisabled)
                             : (button.hovered && button.enabled ? Theme.hover : "transparent")
        border.width: button.filled ? 0 : 1
        border.color: button.enabled ? button.tint : Theme.divider
        FocusRing { shown: button.visualFocus; controlRadius: 8 }
    }
}
