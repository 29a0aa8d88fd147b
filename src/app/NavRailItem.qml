import QtQuick
import QtQuick.Controls
import Quorvel

// One destination of the rail: icon (with an optional badge) and its label, always shown.
AbstractButton {
    id: item
    property string label
    property string glyph
    property bool selected: false
    property string badge: ""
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
                anchors.centerIn: parent
                text: Theme.glyph(item.glyph)
                font.family: Theme.iconFont
                font.pixelSize: 22
                color: item.selected ? Theme.primary : Theme.textSecondary
            }
            Rectangle {
                objectName: "badge"
                visible: item.badge !== ""
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.top: parent.top
                anchors.topMargin: -4
                height: 16
                width: Math.max(16, badgeText.implicitWidth + 8)
                radius: 8
                color: Theme.badge
                Text {
                    id: badgeText
                    objectName: "badgeText"
                    anchors.centerIn: parent
                    text: item.badge
                    color: "white"
                    font.pixelSize: 10
                    font.bold: true
                }
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: item.label
            font.pixelSize: 12
            color: item.selected ? Theme.primary : Theme.textSecondary
        }
    }
    background: Item {}
}
