import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The confirmation of one gift: the count from 1 to 99, a short remark, the total against the balance and
// the send button. Only the send closes it with yes.
Dialog {
    id: dialog
    objectName: "giftConfirm"
    property int count: 1
    property string remark: ""
    property bool balanceKnown: false
    property real balance: 0
    property bool sending: false
    // The gift's id in decimal (ids are 64-bit).
    property string giftKey: ""
    property string giftName: ""
    property double price: 0
    property int currencyType: 1

    signal countChosen(int count)
    signal remarkEdited(string text)
    signal sendRequested(string giftKey)

    function show(key, name, giftPrice, currency) {
        giftKey = key
        giftName = name
        price = giftPrice
        currencyType = currency
        remarkField.text = dialog.remark
        open()
    }

    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 320
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        color: Theme.surface
        radius: 12
        border.color: Theme.cardBorder
        border.width: 1
    }
    Overlay.modal: Rectangle { color: Theme.dialogScrim }

    header: Text {
        objectName: "giftConfirmTitle"
        textFormat: Text.PlainText
        topPadding: 18
        leftPadding: 20
        rightPadding: 20
        text: ChatViews.giftConfirmTitle(dialog.giftName)
        elide: Text.ElideRight
        color: Theme.textOnSurface
        font.pixelSize: 16
        font.bold: true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 14
        RowLayout {
            spacing: 10
            Text { textFormat: Text.PlainText; text: "数量"; color: Theme.textOnSurface; font.pixelSize: 14 }
            Item { Layout.fillWidth: true }
            IconButton {
                objectName: "giftMinus"
                iconName: "remove"
                tip: ""
                enabled: ChatViews.canDecreaseGift(dialog.count)
                onClicked: dialog.countChosen(dialog.count - 1)
            }
            Text {
                objectName: "giftCount"
                textFormat: Text.PlainText
                text: String(dialog.count)
                color: Theme.textOnSurface
                font.pixelSize: 16
                horizontalAlignment: Text.AlignHCenter
                Layout.preferredWidth: 32
            }
            IconButton {
                objectName: "giftPlus"
                iconName: "add"
                tip: ""
                enabled: ChatViews.canIncreaseGift(dialog.count)
                onClicked: dialog.countChosen(dialog.count + 1)
            }
        }
        ChatTextField {
            id: remarkField
            objectName: "giftRemarkField"
            Layout.fillWidth: true
            placeholderText: "说点什么（默认\"送给你\"）"
            maximumLength: 30
            rightPadding: counter.implicitWidth + 16
            onTextEdited: dialog.remarkEdited(text)
            Text {
                id: counter
                objectName: "giftRemarkCounter"
                textFormat: Text.PlainText
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: remarkField.length + "/30"
                color: Theme.textSecondary
                font.pixelSize: 11
            }
        }
        Text {
            objectName: "giftTotal"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: ChatViews.giftTotalText(dialog.price, dialog.currencyType, dialog.count, dialog.balanceKnown, dialog.balance)
            color: ChatViews.giftTotalShort(dialog.price, dialog.count, dialog.balanceKnown, dialog.balance) ? Theme.errorText : Theme.textSecondary
            font.pixelSize: 13
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Item { Layout.fillWidth: true }
            SecondaryButton {
                objectName: "giftCancel"
                text: "取消"
                tint: Theme.textSecondary
                onClicked: dialog.reject()
            }
            PrimaryButton {
                objectName: "giftSend"
                text: "送出"
                implicitHeight: 36
                fontSize: 14
                busy: dialog.sending
                enabled: !dialog.sending
                onClicked: dialog.sendRequested(dialog.giftKey)
            }
        }
    }
}
