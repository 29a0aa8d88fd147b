import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The own posts: the three lists' header with the refresh button, and the list, its states and paging.
Item {
    id: panel
    required property MineController controller
    // The key of the post shown whole; "": none.
    property string expandedKey: ""

    FeedImageViewer { id: viewer }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            objectName: "mineTabs"
            Layout.fillWidth: true
            Layout.preferredHeight: 46
            RowLayout {
                anchors.fill: parent
                anchors.rightMargin: 8
                spacing: 0
                Repeater {
                    model: 3
                    delegate: ItemDelegate {
                        id: tabButton
                        required property int index
                        readonly property bool current: panel.controller.tab === tabButton.index
                        objectName: "mineTab_" + tabButton.index
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        onClicked: panel.controller.showTab(tabButton.index)
                        contentItem: Text {
                            textFormat: Text.PlainText
                            text: panel.controller.tabLabels[tabButton.index]
                            color: tabButton.current ? Theme.textOnSurface : Theme.textSecondary
                            font.bold: tabButton.current
                            font.pixelSize: 15
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Item {
                            Rectangle {
                                visible: tabButton.current
                                width: 28
                                height: 3
                                radius: 1.5
                                color: Theme.primary
                                anchors.horizontalCenter: parent.horizontalCenter
                                anchors.bottom: parent.bottom
                                anchors.bottomMargin: 4
                            }
                        }
                    }
                }
                IconButton {
                    objectName: "mineRefresh"
                    iconName: "refresh"
                    tip: "刷新"
                    onClicked: panel.controller.reload()
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.divider
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListSpinner {
                objectName: "mineSpinner"
                anchors.centerIn: parent
                visible: panel.controller.loading && panel.controller.empty
            }
            EmptyState {
                objectName: "mineError"
                anchors.centerIn: parent
                visible: panel.controller.error !== "" && panel.controller.empty && !panel.controller.loading
                failure: panel.controller.error
                what: panel.controller.failureWhat
                onAction: panel.controller.reload()
            }
            // A "刷新" that failed keeps the posts: over them, the failure with "重试".
            FailureStrip {
                id: mineStrip
                objectName: "mineFailureStrip"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 16
                z: 1
                failure: !panel.controller.empty && !panel.controller.loading ? panel.controller.error : ""
                what: panel.controller.failureWhat
                onAction: panel.controller.reload()
            }
            EmptyState {
                objectName: "mineEmpty"
                anchors.centerIn: parent
                visible: panel.controller.error === "" && panel.controller.empty && !panel.controller.loading
                iconName: "article"
                text: panel.controller.emptyText
            }
            ListView {
                currentIndex: -1 // no current row, so no highlight glides after one
                id: list
                objectName: "minePosts"
                anchors.fill: parent
                anchors.margins: 16
                anchors.topMargin: mineStrip.visible ? mineStrip.height + 24 : 16
                visible: !panel.controller.empty
                clip: true
                spacing: 12
                reuseItems: true
                model: panel.controller.items
                ScrollBar.vertical: ScrollBar {}
                // Within 200 of the end, however the list got there (wheel, drag, scroll bar), the next page.
                onContentYChanged: {
                    if (contentHeight > height && contentY - originY + height > contentHeight - 200)
                        panel.controller.loadMore()
                }
                delegate: FeedCard {
                    id: postCard
                    required property string postKey
                    width: list.width
                    selected: false
                    expanded: panel.expandedKey === postCard.postKey
                    // Delete only on the user's own posts; no author link from the own lists.
                    deletable: postCard.post.isSelf
                    authorLinked: false
                    onOpenRequested: panel.expandedKey = panel.expandedKey === postCard.postKey ? "" : postCard.postKey
                    onLikeRequested: panel.controller.likePostByKey(postCard.postKey)
                    onCollectRequested: panel.controller.collectPostByKey(postCard.postKey)
                    onDeleteRequested: panel.controller.deletePostByKey(postCard.postKey)
                    onImageRequested: (urls, index) => viewer.showImages(urls, index)
                }
                footer: Item {
                    width: list.width
                    height: panel.controller.hasMore ? 52 : 0
                    ListSpinner {
                        anchors.centerIn: parent
                        visible: panel.controller.hasMore && panel.controller.loadingMore
                    }
                    SecondaryButton {
                        objectName: "mineLoadMore"
                        anchors.centerIn: parent
                        flat: true
                        visible: panel.controller.hasMore && !panel.controller.loadingMore
                        text: "加载更多"
                        onClicked: panel.controller.loadMore()
                    }
                }
            }
        }
    }
}
