import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The payment of a created order: its QR code for the phone app, the time left in the 20-minute window and
// the status the poll last read. A click outside does not close it; Escape is the same as its close button.
Popup {
    id: dialog
    required property MallController controller
    readonly property bool waiting: !controller.paid && !controller.ended

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    width: 380
    padding: 20
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    background: Rectangle { color: Theme.surface; radius: 12; border.color: Theme.cardBorder }
    // Every way out stops tracking the order.
    onClosed: controller.closePay()

    contentItem: ColumnLayout {
        objectName: "orderPayDialog"
        spacing: 12

        Text {
            objectName: "payTitle"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: dialog.controller.payTitle
            color: Theme.textOnSurface
            font.pixelSize: 18
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            objectName: "payOrderId"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: "订单号：" + dialog.controller.payOrderText
            color: Theme.textSecondary
            font.pixelSize: 13
            horizontalAlignment: Text.AlignHCenter
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: dialog.waiting && dialog.controller.hasRemaining
            spacing: 4
            Text {
                objectName: "payCountdown"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "剩余支付时间 " + dialog.controller.countdownText
                color: Theme.warning
                font.pixelSize: 16
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "超过 20 分钟未支付将不能再支付（起点：本次下单时刻，首次查询后按服务端时间校正）"
                color: Theme.textSecondary
                font.pixelSize: 11
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
        ColumnLayout {
            objectName: "payQr"
            Layout.fillWidth: true
            visible: dialog.waiting && dialog.controller.hasPayOrder
            spacing: 6
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 220
                Layout.preferredHeight: 220
                color: Theme.qrPaper
                radius: 6
                QrCodeView {
                    objectName: "payQrCode"
                    anchors.centerIn: parent
                    width: 200
                    height: 200
                    side: 200
                    text: dialog.controller.payQrContent
                }
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "打开「Quorvel」App → 首页「扫一扫」→ 扫描上方二维码，用微信完成支付"
                color: Theme.textOnSurface
                font.pixelSize: 13
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "若扫码无反应：打开 App →「我的 → 我的订单」里支付同一笔订单"
                color: Theme.textSecondary
                font.pixelSize: 11
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
        ColumnLayout {
            objectName: "timedOutNotice"
            Layout.fillWidth: true
            visible: dialog.controller.timedOut
            spacing: 4
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "已超过 20 分钟支付时限，本单不能再支付，PC 已停止查询订单状态。"
                color: Theme.textOnSurface
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "服务端订单仍是「待支付」—— 点「取消订单」可真正取消它，或关闭弹窗重新下单。"
                color: Theme.textSecondary
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
        Text {
            objectName: "payError"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: dialog.controller.ended && dialog.controller.error !== ""
            text: dialog.controller.error
            color: Theme.errorText
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            BusyIndicator {
                visible: dialog.waiting
                running: visible
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            Text {
                objectName: "payStatus"
                textFormat: Text.PlainText
                text: dialog.controller.payStatusText
                color: dialog.controller.paid ? Theme.success : (dialog.controller.ended ? Theme.errorText : Theme.textSecondary)
                font.pixelSize: 14
                wrapMode: Text.Wrap
                Layout.maximumWidth: 320
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            visible: dialog.controller.cancelRow
            SecondaryButton {
                objectName: "cancelOrderButton"
                tint: Theme.textSecondary
                implicitHeight: 42
                Layout.preferredWidth: 110
                text: dialog.controller.cancelling ? "取消中…" : "取消订单"
                enabled: !dialog.controller.cancelling
                onClicked: dialog.controller.cancelOrder()
            }
            PrimaryButton {
                objectName: "closeAndReorderButton"
                Layout.fillWidth: true
                text: "关闭并重新下单"
                onClicked: dialog.close()
            }
        }
        PrimaryButton {
            objectName: "payCloseButton"
            Layout.fillWidth: true
            visible: !dialog.controller.cancelRow
            text: dialog.controller.paid ? "完成" : "关闭"
            onClicked: dialog.close()
        }
    }
}
