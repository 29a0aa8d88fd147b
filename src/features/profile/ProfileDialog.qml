import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The profile card over any tab: header with 刷新 and 关闭, then the spinner, the profile or the error.
// None of its actions closes it.
Popup {
    id: card
    objectName: "profileDialog"
    property ProfileController controller: null
    function openFor(c) { controller = c; open() }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 420
    height: 560
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: Theme.dialogScrim }
    background: Rectangle { radius: 12; color: Theme.surface; border.color: Theme.cardBorder }

    readonly property bool ready: controller !== null
    readonly property bool spinning: ready && controller.loading && !controller.hasProfile

    ProfileRemarkDialog {
        id: remarkDialog
        controller: card.controller
    }
    ProfileReportDialog {
        id: reportDialog
        controller: card.controller
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            Layout.leftMargin: 18
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "个人资料"
                font.pixelSize: 17
                font.bold: true
                color: Theme.textOnSurface
            }
            IconButton {
                objectName: "profileRefresh"
                iconName: "refresh"
                tip: "刷新"
                onClicked: card.controller.retry()
            }
            IconButton {
                objectName: "profileClose"
                iconName: "close"
                tip: "关闭"
                onClicked: card.close()
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator {
                objectName: "profileSpinner"
                anchors.centerIn: parent
                visible: card.spinning
                running: visible
            }
            EmptyState {
                objectName: "profileFailure"
                anchors.centerIn: parent
                visible: card.ready && !card.spinning && !card.controller.hasProfile
                text: card.ready && card.controller.error !== "" ? card.controller.error : "资料不可用"
                textColor: Theme.errorText
                actionText: "重试"
                onAction: card.controller.retry()
            }
            Flickable {
                objectName: "profileBody"
                anchors.fill: parent
                anchors.margins: 20
                visible: card.ready && card.controller.hasProfile
                contentHeight: body.implicitHeight
                clip: true
                ScrollBar.vertical: ScrollBar {}
                ColumnLayout {
                    id: body
                    width: parent.width
                    spacing: 14
                    RowLayout {
                        spacing: 14
                        Avatar {
                            objectName: "profileAvatar"
                            size: 60
                            backdrop: Theme.surface
                            source: card.ready ? card.controller.avatar : ""
                            online: card.ready && card.controller.onlineDot
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 5
                            Text {
                                objectName: "profileName"
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: card.ready ? card.controller.displayName : ""
                                font.pixelSize: 19
                                font.bold: true
                                color: Theme.textOnSurface
                                elide: Text.ElideRight
                            }
                            Text {
                                textFormat: Text.PlainText
                                visible: text !== ""
                                text: card.ready ? card.controller.nicknameLine : ""
                                font.pixelSize: 12
                                color: Theme.textSecondary
                            }
                            Flow {
                                Layout.fillWidth: true
                                spacing: 6
                                Chip {
                                    interactive: false
                                    objectName: "profileStatus"
                                    text: card.ready ? card.controller.statusText : ""
                                    tint: !card.ready ? Theme.offline
                                        : card.controller.status === ProfileController.Cancelled ? Theme.cancelled
                                        : card.controller.status === ProfileController.Online ? Theme.online : Theme.offline
                                }
                                Chip {
                                    interactive: false
                                    objectName: "profileRelation"
                                    visible: text !== ""
                                    text: card.ready ? card.controller.relationLabel : ""
                                    tint: Theme.relation
                                }
                                Chip {
                                    interactive: false
                                    visible: text !== ""
                                    text: card.ready ? card.controller.vipText : ""
                                    tint: Theme.vip
                                }
                                Chip {
                                    interactive: false
                                    visible: card.ready && card.controller.isAuth
                                    text: "已实名认证"
                                    tint: Theme.online
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                visible: text !== ""
                                text: card.ready ? card.controller.metaText : ""
                                font.pixelSize: 12
                                color: Theme.textSecondary
                            }
                        }
                    }
                    LinkText {
                        Layout.fillWidth: true
                        visible: card.ready && card.controller.slogan !== ""
                        text: card.ready ? card.controller.slogan : ""
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        visible: card.ready && card.controller.labels.length > 0
                        Repeater {
                            model: card.ready ? card.controller.labels : []
                            delegate: Chip {
                                required property string modelData
                                interactive: false
                                text: modelData
                                tint: Theme.textSecondary
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Repeater {
                            model: card.ready ? card.controller.statLabels.length : 0
                            delegate: Column {
                                id: stat
                                required property int index
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                spacing: 2
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: card.controller.statCounts[stat.index]
                                    font.pixelSize: 18
                                    font.bold: true
                                    color: Theme.textOnSurface
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: card.controller.statLabels[stat.index]
                                    font.pixelSize: 12
                                    color: Theme.textSecondary
                                }
                            }
                        }
                    }
                    Rectangle {
                        objectName: "profileNotice"
                        Layout.fillWidth: true
                        visible: card.ready && card.controller.chatBlockReason !== ""
                        implicitHeight: noticeText.implicitHeight + 20
                        radius: 8
                        color: Theme.noticeFill
                        border.color: Theme.notice
                        Text {
                            id: noticeText
                            objectName: "profileNoticeText"
                            textFormat: Text.PlainText
                            anchors.fill: parent
                            anchors.margins: 10
                            wrapMode: Text.Wrap
                            text: card.ready ? card.controller.chatBlockReason : ""
                            color: Theme.notice
                            font.pixelSize: 13
                        }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        SecondaryButton {
                            objectName: "profileFollow"
                            text: card.ready && card.controller.following ? "已关注" : "关注"
                            iconName: card.ready && card.controller.following ? "personCheck" : "personAdd"
                            tint: card.ready && card.controller.following ? Theme.textSecondary : Theme.primary
                            enabled: card.ready && !card.controller.followBusy
                            onClicked: card.controller.follow()
                        }
                        SecondaryButton {
                            objectName: "profileChat"
                            text: "发消息"
                            iconName: "chatBubble"
                            enabled: card.ready && card.controller.canStartChat
                            onClicked: card.controller.startChat()
                        }
                        SecondaryButton {
                            objectName: "profileRemark"
                            text: "备注"
                            iconName: "edit"
                            onClicked: {
                                card.controller.beginEditRemark()
                                remarkDialog.open()
                            }
                        }
                        SecondaryButton {
                            objectName: "profileReport"
                            text: "举报"
                            iconName: "flag"
                            tint: Theme.danger
                            enabled: card.ready && card.controller.canInteract
                            onClicked: reportDialog.openFor(card.controller.displayName)
                        }
                    }
                }
            }
        }
    }
}
