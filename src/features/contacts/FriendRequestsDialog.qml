import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// "新的朋友": the requests received (answered here) and the ones sent, with their state.
Popup {
    id: dialog
    objectName: "friendRequestsDialog"
    property FriendRequestsController controller: null
    function openFor(c) { controller = c; open() }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 520
    height: 560
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: Theme.dialogScrim }
    background: Rectangle { radius: 12; color: Theme.surface; border.color: Theme.cardBorder }

    readonly property bool spinning: controller !== null && controller.loading && controller.empty

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            Layout.leftMargin: 18
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "新的朋友"
                font.pixelSize: 17
                font.bold: true
                color: Theme.textOnSurface
            }
            IconButton {
                objectName: "requestsRefresh"
                iconName: "refresh"
                tip: "刷新"
                onClicked: if (dialog.controller) dialog.controller.reload()
            }
            IconButton {
                objectName: "requestsClose"
                iconName: "close"
                tip: "关闭"
                onClicked: dialog.close()
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }
        // A failed load keeps the rows it had: over them, the failure with "重试".
        FailureStrip {
            objectName: "requestsFailureStrip"
            Layout.fillWidth: true
            Layout.margins: 8
            Layout.bottomMargin: 0
            failure: dialog.controller !== null && !dialog.controller.empty ? dialog.controller.error : ""
            what: "加载好友申请失败"
            onAction: dialog.controller.reload()
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ListSpinner {
                objectName: "requestsSpinner"
                anchors.centerIn: parent
                visible: dialog.spinning
            }
            EmptyState {
                objectName: "requestsError"
                anchors.centerIn: parent
                visible: !dialog.spinning && dialog.controller !== null && dialog.controller.error !== ""
                         && dialog.controller.empty
                failure: dialog.controller ? dialog.controller.error : ""
                what: "加载好友申请失败"
                onAction: dialog.controller.reload()
            }
            EmptyState {
                objectName: "requestsEmpty"
                anchors.centerIn: parent
                visible: !dialog.spinning && dialog.controller !== null && dialog.controller.error === ""
                         && dialog.controller.empty
                iconName: "personAdd"
                text: "没有好友申请"
            }
            ListView {
                currentIndex: -1 // no current row, so no highlight glides after one
                id: requestList
                objectName: "requestList"
                anchors.fill: parent
                clip: true
                reuseItems: true
                visible: !dialog.spinning && dialog.controller !== null && !dialog.controller.empty
                model: dialog.controller ? dialog.controller.list : null
                section.property: "section"
                section.delegate: Text {
                    textFormat: Text.PlainText
                    required property string section
                    width: requestList.width
                    leftPadding: 18
                    topPadding: 12
                    bottomPadding: 6
                    text: section
                    font.pixelSize: 13
                    font.bold: true
                    color: Theme.textSecondary
                }
                delegate: RequestTile {
                    id: requestTile
                    width: requestList.width
                    onAccepted: dialog.controller.acceptRequestByKey(requestTile.requestKey)
                    onIgnored: dialog.controller.ignoreRequestByKey(requestTile.requestKey)
                }
                ScrollBar.vertical: ScrollBar {}
            }
        }
    }
}
