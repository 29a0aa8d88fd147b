import QtQuick
import QtQuick.Controls
import Quorvel

// The main action of a card or form: the accent colour (or the given tint, such as the danger colour of a
// destructive action) with dark text; disabled, a dimmed accent with light text; busy, a spinner in place of
// the text. The focus ring shows when reached by Tab.
Button {
    id: button
    property bool busy: false
    // A name of Theme's icons shown before the text; empty: none.
    property string iconName: ""
    property color tint: Theme.primary
    property color textColor: Theme.textOnAccent
    property int fontSize: 15
    property int radius: 8
    implicitHeight: 42
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    contentItem: Item {
        implicitWidth: children[0].implicitWidth + 24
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
                font.pixelSize: button.fontSize + 2
                color: button.enabled ? button.textColor : Theme.textDisabled
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "primaryButtonText"
                textFormat: Text.PlainText
                text: button.text
                font.pixelSize: button.fontSize
                color: button.enabled ? button.textColor : Theme.textDisabled
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: button.busy
            running: visible
            width: 22
            height: 22
            palette.dark: button.textColor
        }
    }
    background: Rectangle {
        objectName: "primaryButtonBackground"
        radius: button.radius
        color: !button.enabled ? Theme.primaryDisabled : (button.down ? Qt.darker(button.tint, 1.15) : (button.hovered ? Qt.lighter(button.tint, 1.08) : button.tint))
        FocusRing { shown: button.visualFocus; controlRadius: button.radius }
    }
}
