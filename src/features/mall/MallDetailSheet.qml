import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The product's sheet, from the bottom of the mall page: image, name, price and stock, the variants, the
// shipping address, the payment method and the create button.
Popup {
    id: sheet
    required property MallController controller
    // The order was created: the page opens the payment dialog.
    signal ordered()

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? parent.width : 600
    height: Math.min(parent ? parent.height - 60 : 560, content.implicitHeight + 48)
    x: 0
    y: parent ? parent.height - height : 0
    padding: 24
    background: Rectangle { color: Theme.surface; radius: 12; border.color: Theme.cardBorder }

    Connections {
        target: sheet.controller
        function onOrderFinished(created) {
            if (created && sheet.opened) {
                sheet.close()
                sheet.ordered()
            }
        }
    }

    Flickable {
        objectName: "detailSheet"
        anchors.fill: parent
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: content
            width: parent.width
            spacing: 12
            visible: sheet.controller.hasSelected

            RowLayout {
                spacing: 16
                Rectangle {
                    Layout.preferredWidth: 96
                    Layout.preferredHeight: 96
                    radius: 10
                    color: Theme.field
                    clip: true
                    NetworkImage {
                        id: headerImage
                        anchors.fill: parent
                        address: sheet.controller.selectedImage
                        fillMode: Image.PreserveAspectCrop
                        sourceSize.width: 96
                        sourceSize.height: 96
                        visible: status === Image.Ready
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        visible: headerImage.status !== Image.Ready
                        text: Theme.icon("bag")
                        font.family: Theme.iconFont
                        font.pixelSize: 36
                        color: Theme.textSecondary
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Text {
                        objectName: "sheetName"
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: sheet.controller.selectedName
                        color: Theme.textOnSurface
                        font.pixelSize: 18
                        font.bold: true
                        wrapMode: Text.Wrap
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: sheet.controller.selectedPriceText
                        color: Theme.primary
                        font.pixelSize: 16
                        font.bold: true
                    }
                    Text {
                        objectName: "stockText"
                        textFormat: Text.PlainText
                        text: sheet.controller.stockText
                        color: sheet.controller.outOfStock ? Theme.errorText : Theme.textSecondary
                        font.pixelSize: 13
                    }
                }
            }

            Text {
                objectName: "specsLoading"
                textFormat: Text.PlainText
                visible: sheet.controller.specsLoading && sheet.controller.specCount === 0
                text: "规格加载中…"
                color: Theme.textSecondary
                font.pixelSize: 13
            }
            Text {
                textFormat: Text.PlainText
                visible: sheet.controller.specCount > 0
                text: "规格"
                color: Theme.textSecondary
                font.pixelSize: 13
            }
            Flow {
                objectName: "specChips"
                Layout.fillWidth: true
                visible: sheet.controller.specCount > 0
                spacing: 8
                Repeater {
                    model: sheet.controller.specs
                    delegate: Chip {
                        id: chip
                        required property string specKey
                        required property string label
                        required property bool selected
                        objectName: "specChip"
                        text: chip.label
                        checked: chip.selected
                        onClicked: sheet.controller.chooseSpecByKey(chip.specKey)
                    }
                }
            }

            Text { textFormat: Text.PlainText; text: "收货地址"; color: Theme.textSecondary; font.pixelSize: 13 }
            Text {
                textFormat: Text.PlainText
                visible: sheet.controller.addressesLoading
                text: "地址加载中…"
                color: Theme.textSecondary
                font.pixelSize: 13
            }
            ComboBox {
                id: addressBox
                objectName: "addressBox"
                Layout.fillWidth: true
                visible: !sheet.controller.addressesLoading && sheet.controller.addressCount > 0
                model: sheet.controller.addresses
                textRole: "text"
                currentIndex: sheet.controller.selectedAddressIndex
                onActivated: (index) => sheet.controller.chooseAddress(index)
            }
            Text {
                objectName: "noAddress"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: !sheet.controller.addressesLoading && sheet.controller.addressCount === 0
                text: "还没有收货地址 —— 请先在手机端「我的 → 收货地址」添加"
                color: Theme.textSecondary
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }

            Text { textFormat: Text.PlainText; text: "支付方式"; color: Theme.textSecondary; font.pixelSize: 13 }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "微信支付（PC 端仅支持微信；实际付款在手机 App 内完成）"
                color: Theme.textOnSurface
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }

            Text {
                objectName: "sheetError"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: sheet.controller.error !== ""
                text: sheet.controller.error
                color: Theme.errorText
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                spacing: 12
                SecondaryButton {
                    objectName: "sheetCancel"
                    text: "取消"
                    tint: Theme.textSecondary
                    implicitHeight: 42
                    Layout.preferredWidth: 120
                    onClicked: sheet.close()
                }
                PrimaryButton {
                    objectName: "createOrderButton"
                    Layout.fillWidth: true
                    text: sheet.controller.submitting ? "提交中…" : "创建订单并支付"
                    enabled: !sheet.controller.submitting
                    onClicked: sheet.controller.submitOrder()
                }
            }
        }
    }
}
