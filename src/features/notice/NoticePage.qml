import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The notices tab: the category column with its unread badges and the read-all button, then the list of
// the category on screen. Every state lives in the notices controller.
Item {
    id: page
    objectName: "noticePage"
    property list<string> labels
    required property NoticeController controller

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            objectName: "noticeTabs"
            Layout.fillHeight: true
            Layout.preferredWidth: 180
            Layout.maximumWidth: 180
            spacing: 0

            ListView {
                currentIndex: -1 // no current row, so no highlight glides after one
                id: tabList
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 12
                interactive: false
                reuseItems: true
                spacing: 2
                model: page.controller.tabs
                delegate: SideTab {
                    id: tabEntry
                    required property int index
                    required label
                    required iconName
                    required badge
                    required selected
                    objectName: "noticeTab_" + label
                    width: tabList.width
                    onClicked: page.controller.showTab(tabEntry.index)
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.divider
            }
            SecondaryButton {
                objectName: "readAllButton"
                Layout.fillWidth: true
                Layout.margins: 12
                implicitHeight: 38
                text: page.controller.readAllText
                enabled: page.controller.readAllEnabled
                onClicked: page.controller.markAllRead()
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Theme.divider
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 46
                Text {
                    objectName: "noticeHeader"
                    textFormat: Text.PlainText
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.controller.tabLabel
                    color: Theme.textOnSurface
                    font.pixelSize: 16
                    font.bold: true
                }
                IconButton {
                    objectName: "refreshButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    focusPolicy: Qt.NoFocus
                    iconName: "refresh"
                    tip: "刷新"
                    onClicked: page.controller.reload()
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.divider
            }

            Item {
                id: body
                objectName: "noticeBody"
                Layout.fillWidth: true
                Layout.fillHeight: true
                readonly property int state_: page.controller.body

                ListSpinner {
                    objectName: "noticeSpinner"
                    visible: body.state_ === NoticeController.SpinnerBody
                    anchors.centerIn: parent
                }
                EmptyState {
                    objectName: "noticeError"
                    visible: body.state_ === NoticeController.ErrorBody
                    anchors.centerIn: parent
                    failure: page.controller.error
                    what: "加载通知失败"
                    onAction: page.controller.retry()
                }
                // A refresh that failed keeps the notices: over them, the failure with "重试".
                FailureStrip {
                    id: noticeStrip
                    objectName: "noticeFailureStrip"
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.margins: 8
                    z: 1
                    failure: body.state_ === NoticeController.ListBody && !page.controller.loading ? page.controller.error : ""
                    what: "加载通知失败"
                    onAction: page.controller.retry()
                }
                EmptyState {
                    objectName: "noticeEmpty"
                    visible: body.state_ === NoticeController.EmptyBody
                    anchors.centerIn: parent
                    iconName: "bell"
                    text: "这里还没有通知"
                }
                ListView {
                    currentIndex: -1 // no current row, so no highlight glides after one
                    id: list
                    objectName: "noticeList"
                    visible: body.state_ === NoticeController.ListBody
                    anchors.fill: parent
                    anchors.topMargin: noticeStrip.visible ? noticeStrip.height + 16 : 0
                    clip: true
                    reuseItems: true
                    model: page.controller.notices
                    ScrollBar.vertical: ScrollBar {}
                    // Near the end (200 px), the next page; the controller's own guards stop repeats.
                    onContentYChanged: {
                        if (page.controller.hasMore && contentHeight > height
                                && contentY >= contentHeight - height - 200 + originY)
                            page.controller.loadMore()
                    }
                    delegate: NoticeRow {
                        width: list.width
                        onClicked: page.controller.openNoticeByKey(key)
                    }
                    footer: Item {
                        width: list.width
                        height: page.controller.hasMore ? 52 : 0
                        visible: page.controller.hasMore
                        SecondaryButton {
                            objectName: "loadMoreButton"
                            anchors.centerIn: parent
                            text: "加载更多"
                            flat: true
                            onClicked: page.controller.loadMore()
                        }
                    }
                }
            }
        }
    }
}
