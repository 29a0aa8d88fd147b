import QtQuick
import Quorvel

// One category of the notices column: its icon, label and unread badge; the category on screen is
// highlighted with its label in bold.
Item {
    id: entry
    required property int index
    required property string label
    required property string iconName
    required property string badge
    required property bool selected
    signal clicked()
    objectName: "noticeTab_" + label
    height: 44

    HoverHandler { id: hover }
    TapHandler { onTapped: entry.clicked() }

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        radius: 8
        color: entry.selected ? Theme.raised : (hover.hovered ? Theme.hover : "transparent")
    }
    Text {
        id: icon
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.leftMargin: 22
        anchors.verticalCenter: parent.verticalCenter
        text: Theme.icon(entry.iconName)
        font.family: Theme.iconFont
        font.pixelSize: 20
        color: entry.selected ? Theme.primary : Theme.textSecondary
    }
    Text {
        textFormat: Text.PlainText
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: entry.label
        font.pixelSize: 14
        font.bold: entry.selected
        color: entry.selected ? Theme.textOnSurface : Theme.textSecondary
    }
    Rectangle {
        objectName: "tabBadge"
        visible: entry.badge !== ""
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        height: 18
        width: Math.max(18, badgeText.implicitWidth + 10)
        radius: 9
        color: Theme.badge
        Text {
            id: badgeText
            objectName: "tabBadgeText"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: entry.badge
            color: Theme.textOnSurface
            font.pixelSize: 11
            font.bold: true
        }
    }
}
