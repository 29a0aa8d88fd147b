import QtQuick
import QtQuick.Controls
import Quorvel

// A round icon button with a tooltip (刷新, 关闭): the icon by Theme name.
ToolButton {
    id: button
    required property string iconName
    property string tip: ""
    implicitWidth: 34
    implicitHeight: 34
    focusPolicy: Qt.StrongFocus
    contentItem: Text {
        textFormat: Text.PlainText
        text: Theme.icon(button.iconName)
        font.family: Theme.iconFont
        font.pixelSize: 20
        color: button.enabled ? Theme.textSecondary : Theme.textDisabled
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: width / 2
        color: button.hovered ? Theme.hover : "transparent"
        FocusRing { shown: button.visualFocus; controlRadius: width / 2 }
    }
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
}
