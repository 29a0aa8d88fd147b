import QtQuick
import QtQuick.Controls
import Quorvel

// One row of the category column: icon and label, highlighted when current; an optional red count.
ItemDelegate {
    id: row
    required property string label
    required property string iconName
    required property bool selected
    property string badge: ""
    height: 44
    focusPolicy: Qt.StrongFocus
    contentItem: Row {
        spacing: 8
        leftPadding: 4
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: Theme.icon(row.iconName)
            font.family: Theme.iconFont
            font.pixelSize: 20
            color: row.selected ? Theme.primary : Theme.textSecondary
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            font.pixelSize: 14
            font.bold: row.selected
            color: row.selected ? Theme.textOnSurface : Theme.textSecondary
        }
        Rectangle {
            objectName: "badge"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.badge !== ""
            height: 18
            width: Math.max(18, children[0].implicitWidth + 10)
            radius: 9
            color: Theme.badge
            Text {
                objectName: "badgeText"
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: row.badge
                font.pixelSize: 11
                font.bold: true
                color: Theme.textOnSurface
            }
        }
    }
    background: Rectangle {
        color: row.selected ? Theme.selectedRow : (row.hovered ? Theme.hover : "transparent")
        FocusRing { shown: row.visualFocus }
    }
}
