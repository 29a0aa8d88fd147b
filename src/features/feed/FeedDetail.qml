import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The detail pane of the selected post: header, content, media, topics, time and place, like and
// collect, the comments, and the comment box.
Item {
    id: detail
    objectName: "feedDetail"
    required property FeedController feed
    signal imageRequested(var urls, int index)
    readonly property feedPost post: feed.selected

    EmptyState {
        objectName: "detailHint"
        anchors.centerIn: parent
        visible: !detail.feed.hasSelection
        iconName: "comment"
        text: "选择左侧动态查看详情与评论"
    }

    ColumnLayout {
        anchors.fill: parent
        visible: detail.feed.hasSelection
        spacing: 0

        RowLayout {
            objectName: "detailHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 12
            Text {
                objectName: "detailTitle"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: detail.post.detailTitle
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.textOnSurface
            }
            Text {
                objectName: "detailCommentCount"
                textFormat: Text.PlainText
                text: detail.post.commentCountText
                font.pixelSize: 13
                color: Theme.textSecondary
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.divider }

        ListView {
            currentIndex: -1 // no current row, so no highlight glides after one
            id: comments
            objectName: "commentList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            reuseItems: true
            model: detail.feed.comments
            ScrollBar.vertical: ScrollBar {}
            // A sent comment is brought into view; the rest of the pane stays where it was.
            Connections {
                target: detail.feed
                function onCommentAdded(row) { comments.positionViewAtIndex(row, ListView.Contain) }
            }
            header: ColumnLayout {
                width: ListView.view ? ListView.view.width - 40 : 0
                x: 20
                spacing: 12
                Item { Layout.preferredHeight: 4 }
                TextEdit {
                    objectName: "detailContent"
                    Layout.fillWidth: true
                    visible: detail.post.content !== ""
                    text: LinkSupport.shownText(detail.post.content)
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    selectionColor: Theme.primary
                    selectedTextColor: Theme.textOnAccent
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 15
                    color: Theme.textOnSurface
                }
                FeedMediaView {
                    objectName: "detailMedia"
                    Layout.fillWidth: true
                    Layout.preferredHeight: implicitHeight
                    visible: detail.post.mediaForm !== FeedMedia.FormNone
                    post: detail.post
                    maxHeight: FeedMedia.detailMaxHeight
                    backdrop: Theme.background
                    onViewRequested: (urls, index) => detail.imageRequested(urls, index)
                }
                Text {
                    objectName: "detailTopics"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: detail.post.topicsText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Theme.primary
                }
                Row {
                    spacing: 6
                    Text {
                        objectName: "detailTime"
                        textFormat: Text.PlainText
                        text: detail.post.timeText
                        font.pixelSize: 12
                        color: Theme.textSecondary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        textFormat: Text.PlainText
                        visible: detail.post.detailPlace !== ""
                        text: Theme.icon("place")
                        font.family: Theme.iconFont
                        font.pixelSize: 14
                        color: Theme.textSecondary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "detailPlace"
                        textFormat: Text.PlainText
                        visible: detail.post.detailPlace !== ""
                        text: detail.post.detailPlace
                        font.pixelSize: 12
                        color: Theme.textSecondary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Row {
                    spacing: 18
                    IconButton {
                        objectName: "detailLike"
                        diameter: 28
                        iconSize: 15
                        focusPolicy: Qt.NoFocus
                        iconName: detail.post.isLike ? "like" : "likeOff"
                        tint: detail.post.isLike ? Theme.feedLike : Theme.textSecondary
                        label: detail.post.likeText
                        onClicked: detail.feed.likeByKey(detail.post.key)
                    }
                    IconButton {
                        objectName: "detailCollect"
                        diameter: 28
                        iconSize: 15
                        focusPolicy: Qt.NoFocus
                        iconName: detail.post.isCollect ? "star" : "starOff"
                        tint: detail.post.isCollect ? Theme.feedCollect : Theme.textSecondary
                        label: "收藏"
                        onClicked: detail.feed.collectByKey(detail.post.key)
                    }
                }
                Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.divider }
                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    visible: detail.feed.commentsLoading && !detail.feed.hasComments
                    running: visible
                    width: 24
                    height: 24
                }
                Text {
                    objectName: "noComments"
                    textFormat: Text.PlainText
                    visible: !detail.feed.commentsLoading && !detail.feed.hasComments && detail.feed.commentsError === ""
                    text: "还没有评论，来说两句"
                    font.pixelSize: 13
                    color: Theme.textSecondary
                }
                // A failed load is no empty list: what failed, and a retry.
                RowLayout {
                    objectName: "commentsFailed"
                    Layout.fillWidth: true
                    visible: !detail.feed.commentsLoading && !detail.feed.hasComments && detail.feed.commentsError !== ""
                    spacing: 10
                    Text {
                        objectName: "commentsErrorText"
                        Layout.fillWidth: true
                        text: detail.feed.commentsError
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: Theme.errorText
                    }
                    SecondaryButton {
                        objectName: "commentsRetry"
                        text: "重试"
                        onClicked: detail.feed.reloadComments()
                    }
                }
            }
            delegate: FeedCommentRow {
                x: 20
                width: ListView.view.width - 40
                onReplyRequested: detail.feed.replyToCommentByKey(comment.key)
            }
            footer: Item { height: 12 }
        }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.divider }

        ColumnLayout {
            objectName: "commentBox"
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 6
            RowLayout {
                visible: detail.feed.hasReplyTo
                Layout.fillWidth: true
                spacing: 8
                Text {
                    objectName: "replyToLine"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: "回复 " + detail.feed.replyToName
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 12
                    color: Theme.textSecondary
                }
                Text {
                    objectName: "cancelReply"
                    textFormat: Text.PlainText
                    text: "取消"
                    font.pixelSize: 12
                    color: Theme.primary
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: detail.feed.replyToCommentByKey("") }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                TextField {
                    id: input
                    objectName: "commentInput"
                    Layout.fillWidth: true
                    placeholderText: "说点什么…（回车发送）"
                    text: detail.feed.commentInput
                    onTextEdited: detail.feed.commentInput = text
                    onAccepted: detail.feed.send()
                    color: Theme.textOnSurface
                    placeholderTextColor: Theme.textSecondary
                    background: FieldFrame { focused: input.activeFocus }
                }
                PrimaryButton {
                    objectName: "sendComment"
                    implicitHeight: 36
                    fontSize: 14
                    text: "发送"
                    busy: detail.feed.sending
                    enabled: !detail.feed.sending
                    onClicked: detail.feed.send()
                }
            }
        }
    }
}
