import QtQuick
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
            spacing: 12
            MineIconButton {
                objectName: "likeButton"
                iconName: card.post.isLike ? "like" : "likeOff"
                tint: card.post.isLike ? Theme.badge : Theme.textSecondary
                countText: String(card.post.likeCount)
                onClicked: card.like()
            }
            MineIconButton {
                objectName: "collectButton"
                iconName: card.post.isCollect ? "star" : "starOff"
                tint: card.post.isCollect ? Theme.warning : Theme.textSecondary
                onClicked: card.collect()
            }
            MineIconButton {
                objectName: "commentButton"
                iconName: "comment"
                countText: String(card.post.commentCount)
                onClicked: card.open()
            }
            Item { Layout.fillWidth: true }
            MineIconButton {
                objectName: "deleteButton"
                visible: card.canDelete
                iconName: "delete"
                tip: "删除"
                onClicked: card.remove()
            }
        }
    }
}
