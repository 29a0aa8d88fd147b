import QtQuick
import QtQuick.Layouts
import Quorvel

// The card of one post, shared by the feed list and the mine tab. It only shows and asks: every action
// is a signal; the list that holds it opens the post, the viewer, the menu and the profile card.
Rectangle {
    id: card
    objectName: "feedCard"
    required property feedPost post
    // The card open in the detail pane: highlighted.
    required property bool selected
    // The whole text instead of at most 5 lines.
    required property bool expanded
    // The delete link and menu entry exist.
    required property bool deletable
    // The author link (avatar, name, chevron) and menu entry exist.
    required property bool authorLinked

    signal openRequested()
    signal likeRequested()
    signal collectRequested()
    signal deleteRequested()
    signal authorRequested()
    signal imageRequested(var urls, int index)
    // A right click: the holder opens FeedCardMenu at this point of the card.
    signal menuRequested(real x, real y)

    implicitHeight: column.implicitHeight + 28
    radius: 10
    color: selected ? Theme.feedSelected : Theme.feedCard
    border.color: selected ? Theme.primary : Theme.divider
    border.width: 1
    Behavior on color { ColorAnimation { duration: 200 } }

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: card.openRequested()
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint) => card.menuRequested(eventPoint.position.x, eventPoint.position.y)
    }

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: card.width - 28
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Avatar {
                id: avatarBox
                objectName: "cardAvatar"
                size: 36
                source: card.post.avatar
                backdrop: card.color
                MouseArea {
                    anchors.fill: parent
                    enabled: card.authorLinked
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.authorRequested()
                }
            }
            Text {
                id: nameText
                objectName: "cardName"
                textFormat: Text.PlainText
                Layout.maximumWidth: 160
                text: card.post.name
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.textOnSurface
                MouseArea {
                    anchors.fill: parent
                    enabled: card.authorLinked
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.authorRequested()
                }
            }
            Text {
                objectName: "authorChevron"
                textFormat: Text.PlainText
                visible: card.authorLinked
                text: Theme.icon("chevronRight")
                font.family: Theme.iconFont
                font.pixelSize: 16
                color: Theme.textSecondary
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                objectName: "aiMark"
                visible: card.post.isAi
                Layout.preferredWidth: aiText.implicitWidth + 10
                Layout.preferredHeight: 18
                radius: 4
                color: Theme.feedAiMark
                Text {
                    id: aiText
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: "AI"
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    color: Theme.textOnSurface
                }
            }
            Text {
                objectName: "cardTime"
                textFormat: Text.PlainText
                text: card.post.timeText
                font.pixelSize: 12
                color: Theme.textSecondary
            }
        }

        LinkText {
            id: cardContent
            objectName: "cardContent"
            Layout.fillWidth: true
            visible: card.post.content !== ""
            text: card.post.content
            maxLines: card.expanded ? 0 : 5
            font.pixelSize: 14
            // The text is part of the card: a click on it opens the post; dragging still selects.
            onTapped: card.openRequested()
        }
        // A text cut at five lines says so; a click on it, as anywhere on the card, opens the whole post.
        Text {
            objectName: "cardMore"
            textFormat: Text.PlainText
            visible: cardContent.visible && cardContent.cut
            text: "…全文"
            font.pixelSize: 13
            color: Theme.primary
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }

        FeedMediaView {
            objectName: "cardMedia"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            visible: card.post.mediaForm !== FeedMedia.FormNone
            post: card.post
            maxHeight: FeedMedia.cardMaxHeight
            backdrop: card.color
            onViewRequested: (urls, index) => card.imageRequested(urls, index)
        }

        Text {
            objectName: "cardTopics"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: text !== ""
            text: card.post.topicsText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Theme.primary
        }

        Row {
            objectName: "cardPlace"
            visible: card.post.placeText !== ""
            spacing: 4
            Text {
                textFormat: Text.PlainText
                text: Theme.icon("place")
                font.family: Theme.iconFont
                font.pixelSize: 14
                color: Theme.textSecondary
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "cardPlaceText"
                textFormat: Text.PlainText
                text: card.post.placeText
                font.pixelSize: 12
                color: Theme.textSecondary
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        RowLayout {
            Layout.fillWidth: true
            // The first glyph just inside the text above, the hover pill reaching out to the left.
            Layout.leftMargin: -3
            spacing: 6
            IconButton {
                objectName: "likeAction"
                iconName: card.post.isLike ? "like" : "likeOff"
                tint: card.post.isLike ? Theme.feedLike : Theme.textSecondary
                label: card.post.likeText
                iconSize: 15
                diameter: 28
                onClicked: card.likeRequested()
            }
            IconButton {
                objectName: "commentAction"
                iconName: "comment"
                label: card.post.commentText
                iconSize: 15
                diameter: 28
                onClicked: card.openRequested()
            }
            IconButton {
                objectName: "collectAction"
                iconName: card.post.isCollect ? "star" : "starOff"
                tint: card.post.isCollect ? Theme.feedCollect : Theme.textSecondary
                label: "收藏"
                iconSize: 15
                diameter: 28
                onClicked: card.collectRequested()
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "deleteLink"
                textFormat: Text.PlainText
                visible: card.deletable
                text: "删除"
                font.pixelSize: 12
                color: Theme.errorText
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.deleteRequested()
                }
            }
        }
    }
}
