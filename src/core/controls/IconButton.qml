import QtQuick
import QtQuick.Controls
import Quorvel

// A round icon button: a glyph of Theme's icons by name, its tooltip, a round hover background with the
// focus ring. An optional short label follows the glyph in the same tint (a count, "收藏"), and the button
// grows into a pill. `fill` colours the disc at rest (a button over a picture); hover and press show over it.
ToolButton {
    id: button
    property string iconName: ""
    property string tip: ""
    property color tint: Theme.textSecondary
    property int iconSize: 20
    property string label: ""
    property int diameter: 34
    property color fill: "transparent"
    // The disc under the pointer (a darker veil on a light bubble).
    property color hoverFill: Theme.hover
    implicitWidth: label === "" ? diameter : Math.max(diameter, contentItem.implicitWidth + 14)
    implicitHeight: diameter
    focusPolicy: Qt.StrongFocus
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight
        Row {
            anchors.centerIn: parent
            spacing: 4
            Text {
                objectName: "iconGlyph"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: Theme.icon(button.iconName)
                font.family: Theme.iconFont
                font.pixelSize: button.iconSize
                color: button.enabled ? button.tint : Theme.textDisabled
            }
            Text {
                objectName: "actionLabel"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                visible: button.label !== ""
                text: button.label
                font.pixelSize: 13
                color: button.enabled ? button.tint : Theme.textDisabled
            }
        }
    }
    background: Rectangle {
        radius: height / 2
        color: button.down && button.enabled ? Theme.divider : (button.hovered && button.enabled ? button.hoverFill : button.fill)
        FocusRing { shown: button.visualFocus; controlRadius: height / 2 }
    }
}
