import QtQuick
import QtQuick.Controls
import Quorvel

// One destination of the rail, a row of the shell's tab model: icon (with an optional badge) and its label,
// always shown. Idle, the icon is drawn as an outline; selected, filled in the accent colour.
AbstractButton {
    id: item
    required property int index
    required property string label
    required property string iconName
    required property string selectedIconName
    required property string badge
    required property bool selected
    objectName: "nav_" + label
    width: 68
    height: 60
    focusPolicy: Qt.NoFocus

    contentItem: Column {
        spacing: 4
        Item {
            width: 56
            height: 30
            anchors.horizontalCenter: parent.horizontalCenter
            Rectangle {
                anchors.fill: parent
                radius: 15
                color: Theme.primary
                opacity: item.selected ? 0.18 : (item.hovered ? 0.08 : 0)
            }
            Text {
                objectName: "navIcon"
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: Theme.icon(item.selected ? item.selectedIconName : item.iconName)
                font.family: Theme.iconFont
                font.pixelSize: Theme.railIconSize
                color: item.selected ? Theme.primary : Theme.rail
                style: item.selected ? Text.Normal : Text.Outline
                styleColor: Theme.textSecondary
            }
            Rectangle {
                objectName: "badge"
                visible: item.badge !== ""
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.top: parent.top
                anchors.topMargin: -4
                height: 16
                width: Math.max(16, children[0].implicitWidth + 8)
                radius: 8
                color: Theme.badge
                Text {
                    objectName: "badgeText"
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: item.badge
                    color: Theme.textOnSurface
                    font.pixelSize: 10
                    font.bold: true
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: item.label
            font.pixelSize: 12
            color: item.selected ? Theme.primary : Theme.textSecondary
        }
    }
    background: Item {}
}
