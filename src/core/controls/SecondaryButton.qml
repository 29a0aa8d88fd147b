import QtQuick
import QtQuick.Controls
import Quorvel

// Every action beside or below the main one ("取消", "重试", "查看主页", "加载更早的消息"): the text in the
// tint (the accent unless given), an optional icon before it, outlined in the tint unless flat, the hover
// colour behind it; busy shows a spinner in place of the text. The focus ring shows when reached by Tab.
Button {
    id: button
    property string iconName: ""
    property color tint: Theme.primary
    property bool busy: false
    property int fontSize: 13
    property int radius: 8
    implicitHeight: 36
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
    readonly property color ink: enabled ? tint : Theme.textDisabled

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
                font.pixelSize: button.fontSize + 3
                color: button.ink
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "secondaryButtonText"
                textFormat: Text.PlainText
                text: button.text
                font.pixelSize: button.fontSize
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
            palette.dark: button.tint
        }
    }
    background: Rectangle {
        implicitWidth: 64
        radius: button.radius
        color: button.down && button.enabled ? Theme.divider : (button.hovered && button.enabled ? Theme.hover : "transparent")
        border.width: button.flat ? 0 : 1
        border.color: button.enabled ? button.tint : Theme.divider
        FocusRing { shown: button.visualFocus; controlRadius: button.radius }
    }
}
