import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// One entry of a page's category column (contacts, notices, the mall): an optional icon of Theme's icons,
// the label and an optional red count at the right end. The current entry shows on a rounded fill, its
// icon in the accent and its label in bold.
ItemDelegate {
    id: tab
    property string label: ""
    property string iconName: ""
    property bool selected: false
    property string badge: ""
    implicitHeight: 44
    leftPadding: 18
    rightPadding: 20
    focusPolicy: Qt.StrongFocus
    contentItem: RowLayout {
        spacing: 8
        Text {
            textFormat: Text.PlainText
            visible: tab.iconName !== ""
            text: Theme.icon(tab.iconName)
            font.family: Theme.iconFont
            font.pixelSize: 20
            color: tab.selected ? Theme.primary : Theme.textSecondary
        }
        Text {
            objectName: "tabLabel"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: tab.label
            elide: Text.ElideRight
            font.pixelSize: 14
            font.bold: tab.selected
            color: tab.selected ? Theme.textOnSurface : Theme.textSecondary
        }
        Rectangle {
            objectName: "badge"
            visible: tab.badge !== ""
            Layout.preferredHeight: 18
            Layout.preferredWidth: Math.max(18, children[0].implicitWidth + 10)
            radius: 9
            color: Theme.badge
            Text {
                objectName: "badgeText"
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: tab.badge
                font.pixelSize: 11
                font.bold: true
                color: Theme.textOnSurface
            }
        }
    }
    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            radius: 8
            color: tab.selected ? Theme.raised : (tab.hovered ? Theme.hover : "transparent")
            FocusRing { shown: tab.visualFocus; controlRadius: 8 }
        }
    }
}
