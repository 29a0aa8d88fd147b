import QtQuick
import QtQuick.Controls
import Quorvel

// A flat text button of the chat tab ("取消", "加载更早的消息", "重试").
Button {
    id: button
    property color textColor: Theme.primary
    implicitHeight: 34
    flat: true
    focusPolicy: Qt.TabFocus
    contentItem: Text {
        textFormat: Text.PlainText
        text: button.text
        font.pixelSize: 14
        color: button.enabled ? button.textColor : Theme.textSecondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitWidth: 64
        radius: 8
        color: button.down ? Theme.divider : (button.hovered ? Theme.hover : "transparent")
        FocusRing { shown: button.visualFocus; controlRadius: 8 }
    }
}
