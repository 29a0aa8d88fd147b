import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// A post of the own lists: author and time, the text (whole when expanded), like, collect and comment
// actions, and delete on the user's own posts.
Rectangle {
    id: card
    required property var post
    required property bool expanded
    required property bool canDelete
    signal open()
    signal like()
    signal collect()
    signal remove()

    objectName: "minePostCard"
    color: Theme.surface
    radius: 10
    implicitHeight: column.implicitHeight + 28

    MouseArea {
        anchors.fill: parent
        onClicked: card.open()
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 14
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: card.post.author
                color: Theme.textOnSurface
                font.pixelSize: 14
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                text: card.post.time
                color: Theme.textSecondary
                font.pixelSize: 12
            }
        }
        Text {
            objectName: "postContent"
            Layout.fillWidth: true
            text: card.post.content
            color: Theme.textOnSurface
            font.pixelSize: 14
            wrapMode: Text.Wrap
            maximumLineCount: card.expanded ? 1000 : 3
            elide: Text.ElideRight
        }
        RowLayout {
            spacing: 16
            ToolButton {
                id: likeButton
                objectName: "likeButton"
                text: Theme.icon(card.post.isLike ? "like" : "likeOff") + " " + card.post.likeCount
                font.family: Theme.iconFont
                onClicked: card.like()
            }
            ToolButton {
                objectName: "collectButton"
                text: Theme.icon(card.post.isCollect ? "star" : "starOff")
                font.family: Theme.iconFont
                onClicked: card.collect()
            }
            ToolButton {
                objectName: "commentButton"
                text: Theme.icon("comment") + " " + card.post.commentCount
                font.family: Theme.iconFont
                onClicked: card.open()
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "deleteButton"
                visible: card.canDelete
                text: Theme.icon("delete")
                font.family: Theme.iconFont
                ToolTip.visible: hovered
                ToolTip.text: "删除"
                onClicked: card.remove()
            }
        }
    }
}
