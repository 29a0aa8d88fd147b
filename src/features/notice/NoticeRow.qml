import QtQuick
import Quorvel

// One notice: a red dot while unread, its title (bold while unread) with its time on the right, and the
// whole content below with its web addresses as links. A click is reported to the page.
Item {
    id: row
    required property int index
    required property string key
    required property string title
    required property string content
    required property string time
    required property bool unread
    signal clicked()
    objectName: "notice_" + key
    implicitHeight: column.implicitHeight + 24

    HoverHandler { id: hover }
    TapHandler { onTapped: row.clicked() }

    Rectangle {
        anchors.fill: parent
        color: hover.hovered ? Theme.hover : "transparent"
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 20
        height: 1
        color: Theme.divider
    }
    Rectangle {
        objectName: "unreadDot"
        visible: row.unread
        x: 10
        y: 19
        width: 6
        height: 6
        radius: 3
        color: Theme.unreadDot
    }
    Column {
        id: column
        x: 24
        y: 12
        width: parent.width - 44
        spacing: 6
        Item {
            width: parent.width
            height: titleText.implicitHeight
            Text {
                id: titleText
                objectName: "noticeTitle"
                textFormat: Text.PlainText
                anchors.left: parent.left
                anchors.right: timeText.left
                anchors.rightMargin: 12
                text: row.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                font.bold: row.unread
                color: row.unread ? Theme.textOnSurface : Theme.textSecondary
            }
            Text {
                id: timeText
                textFormat: Text.PlainText
                anchors.right: parent.right
                text: row.time
                font.pixelSize: 12
                color: Theme.textSecondary
            }
        }
        LinkText {
            width: parent.width
            height: implicitHeight
            text: row.content
            color: Theme.textSecondary
            font.pixelSize: 13
            // The text takes the press (dragging selects), so the row's tap comes from it: a click on the
            // content is a click on the notice.
            onTapped: row.clicked()
        }
    }
}
