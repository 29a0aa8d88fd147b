import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The feed tab: the list of one of the four lists beside the detail pane of the selected post with its
// comments and the comment box. All state is the feed controller's; the page opens the post menu, the
// image viewer, the profile card and the publish dialog.
Item {
    id: page
    objectName: "feedPage"
    // The shell hands every page the tab labels and its controller.
    property list<string> labels
    required property FeedController controller

    // Comments follow the selection: every new post value (a refresh, a like, a sent comment) reloads them.
    Connections {
        target: page.controller
        function onSelectedChanged() {
            if (page.controller.hasSelection)
                page.controller.reloadComments()
        }
    }
    Component.onCompleted: if (controller.hasSelection) controller.reloadComments()

    function showPublishDialog() { publishPanel.openPanel() }

    FeedImageViewer { id: viewer }
    PublishPanel { id: publishPanel }
    FeedCardMenu {
        id: cardMenu
        property string postKey: ""
        property string authorKey: ""
        onAuthorChosen: ProfileCards.showProfileDialogByKey(authorKey)
        onDeleteChosen: page.controller.removeByKey(postKey)
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // ---- The list column.
        Item {
            objectName: "feedListColumn"
            Layout.preferredWidth: 460
            Layout.fillHeight: true

            RowLayout {
                id: topBar
                objectName: "feedTopBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 8
                anchors.rightMargin: 12
                height: 46
                spacing: 4

                Repeater {
                    model: page.controller.tabLabels
                    delegate: Item {
                        id: tabButton
                        required property string modelData
                        required property int index
                        readonly property bool current: page.controller.tab === index
                        objectName: "feedTab_" + modelData
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: tabButton.modelData
                            font.pixelSize: 15
                            font.weight: tabButton.current ? Font.DemiBold : Font.Normal
                            color: tabButton.current ? Theme.textOnSurface : Theme.textSecondary
                        }
                        Rectangle {
                            visible: tabButton.current
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 6
                            width: 18
                            height: 2
                            radius: 1
                            color: Theme.primary
                        }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: page.controller.switchTab(tabButton.index) }
                    }
                }
                IconButton {
                    objectName: "feedRefresh"
                    focusPolicy: Qt.NoFocus
                    iconName: "refresh"
                    tip: "刷新"
                    onClicked: page.controller.reload()
                }
                PrimaryButton {
                    objectName: "feedPublish"
                    implicitHeight: 30
                    radius: 6
                    fontSize: 14
                    iconName: "edit"
                    text: "发布"
                    onClicked: page.showPublishDialog()
                }
            }

            Item {
                anchors.top: topBar.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom

                ListSpinner {
                    objectName: "feedSpinner"
                    anchors.centerIn: parent
                    visible: page.controller.loading && !page.controller.hasPosts
                }
                EmptyState {
                    objectName: "feedError"
                    anchors.centerIn: parent
                    visible: !page.controller.loading && page.controller.error !== "" && !page.controller.hasPosts
                    failure: page.controller.error
                    what: "加载动态失败"
                    onAction: page.controller.reload()
                }
                // A refresh that failed keeps the posts: over them, the failure with "重试".
                FailureStrip {
                    id: feedStrip
                    objectName: "feedFailureStrip"
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.margins: 12
                    anchors.bottomMargin: 0
                    z: 1
                    failure: page.controller.hasPosts && !page.controller.loading ? page.controller.error : ""
                    what: "加载动态失败"
                    onAction: page.controller.reload()
                }
                EmptyState {
                    objectName: "feedEmpty"
                    anchors.centerIn: parent
                    visible: !page.controller.loading && page.controller.error === "" && !page.controller.hasPosts
                    iconName: "feedEmpty"
                    text: "这里还没有动态"
                }

                ListView {
                    currentIndex: -1 // no current row, so no highlight glides after one
                    id: list
                    objectName: "feedList"
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    anchors.topMargin: feedStrip.visible ? feedStrip.height + 16 : 0
                    visible: page.controller.hasPosts
                    clip: true
                    reuseItems: true
                    spacing: 10
                    cacheBuffer: 400
                    model: page.controller.items
                    ScrollBar.vertical: ScrollBar {}
                    header: Item { height: 4 }
                    onContentYChanged: {
                        if (contentHeight - (contentY - originY + height) < 200)
                            page.controller.loadMore()
                        keepPlace()
                    }

                    // The page goes with its tab: the controller keeps the row at the top of the view and how
                    // far past its top the view was, and the page built again goes back there once it has
                    // rows and a size. Until then nothing is kept (the first positions are no place of the
                    // user's), nor while the list is empty (a list emptied as the page goes).
                    property bool placed: false
                    function keepPlace() {
                        if (!placed || count === 0)
                            return
                        let row = -1
                        for (let y = contentY; row < 0 && y <= contentY + spacing + 4; y += 2)
                            row = indexAt(width / 2, y)
                        const item = row >= 0 ? itemAtIndex(row) : null
                        page.controller.keepPlace(item ? row : -1, item ? contentY - item.y : 0)
                    }
                    function goToPlace() {
                        if (placed || count === 0 || height <= 0)
                            return
                        const row = page.controller.placeRow()
                        if (row >= 0 && row < count) {
                            positionViewAtIndex(row, ListView.Beginning)
                            const item = itemAtIndex(row)
                            if (item)
                                contentY = item.y + page.controller.placeOffset()
                        }
                        placed = true
                    }
                    onCountChanged: goToPlace()
                    onHeightChanged: goToPlace()
                    Component.onCompleted: goToPlace()
                    delegate: FeedCard {
                        width: ListView.view.width
                        selected: post.key === page.controller.selectedKey
                        expanded: false
                        deletable: post.isSelf
                        authorLinked: post.hasAuthor
                        onOpenRequested: page.controller.openPostByKey(post.key)
                        onLikeRequested: page.controller.likeByKey(post.key)
                        onCollectRequested: page.controller.collectByKey(post.key)
                        onDeleteRequested: page.controller.removeByKey(post.key)
                        onAuthorRequested: ProfileCards.showProfileDialogByKey(post.userKey)
                        onImageRequested: (urls, index) => viewer.showImages(urls, index)
                        onMenuRequested: (x, y) => {
                            cardMenu.postKey = post.key
                            cardMenu.authorKey = post.userKey
                            cardMenu.showFor(this, x, y, post.copyText, authorLinked, deletable)
                        }
                    }
                    footer: Item {
                        width: ListView.view ? ListView.view.width : 0
                        height: page.controller.hasMore ? 48 : 12
                        ListSpinner {
                            anchors.centerIn: parent
                            visible: page.controller.hasMore && page.controller.loadingMore
                        }
                        SecondaryButton {
                            objectName: "feedLoadMore"
                            anchors.centerIn: parent
                            visible: page.controller.hasMore && !page.controller.loadingMore
                            flat: true
                            text: "加载更多"
                            onClicked: page.controller.loadMore()
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Theme.divider
        }

        // ---- The detail pane.
        FeedDetail {
            Layout.fillWidth: true
            Layout.fillHeight: true
            feed: page.controller
            onImageRequested: (urls, index) => viewer.showImages(urls, index)
        }
    }
}
