import QtQuick
import QtQuick.Controls
import Quorvel

// A round icon button of the chat tab, with its tooltip.
ToolButton {
    id: button
    property string glyph: ""
    property string tip: ""
    property color iconColor: Theme.textSecondary
    property int iconSize: 20
    implicitWidth: 34
    implicitHeight: 34
    focusPolicy: Qt.TabFocus
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
    contentItem: Text {
        textFormat: Text.PlainText
        text: Theme.glyph(button.glyph)
        font.family: Theme.iconFont
        font.pixelSize: button.iconSize
        color: button.enabled ? button.iconColor : Theme.divider
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: width / 2
        color: button.down ? Theme.divider : (button.hovered ? Theme.hover : "transparent")
        FocusRing { shown: button.visualFocus; controlRadius: width / 2 }
    }
}
