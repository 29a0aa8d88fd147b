import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The gift panel of a one-to-one conversation: the balance, the four level chips and the gifts of the
// chosen level; a gift opens its confirmation. The state it shows lives in the open conversation's
// controller; the panel reports the user's choices through its signals.
Dialog {
    id: panel
    objectName: "giftPanel"
    // The gifts of the chosen level.
    property GiftListModel tiles: null
    // The level chips: [{label, level}] in order.
    property list<var> levels
    // The available points, once loaded.
    property bool balanceKnown: false
    property real balance: 0
    // Its last load failed: unknown, and the panel says so.
    property bool balanceFailed: false
    property int level: 1
    property int count: 1
    property string remark: ""
    property bool sending: false

    signal levelChosen(int level)
    signal countChosen(int count)
    signal remarkEdited(string text)
    // The gift's key: its id in decimal (ids are 64-bit).
    signal sendRequested(string giftKey)

    // The send of the confirmed gift has ended (whatever its outcome): both dialogs close.
    function sendFinished() {
        if (confirm.opened) {
            confirm.accept()
            if (panel.opened)
                panel.close()
        }
    }

    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 480
    height: 520
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        color: Theme.surface
        radius: 12
        border.color: Theme.cardBorder
        border.width: 1
    }
    Overlay.modal: Rectangle { color: Theme.dialogScrim }

    header: Item {
        implicitHeight: 56
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 10
            spacing: 8
            Text { textFormat: Text.PlainText; text: "送礼物"; color: Theme.textOnSurface; font.pixelSize: 17; font.bold: true }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "giftBalance"
                textFormat: Text.PlainText
                text: ChatViews.giftBalanceText(panel.balanceKnown, panel.balance, panel.balanceFailed)
                color: panel.balanceFailed ? Theme.errorText : Theme.textSecondary
                font.pixelSize: 13
            }
            IconButton {
                objectName: "giftPanelClose"
                iconName: "close"
                tip: "关闭"
                onClicked: panel.close()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        Row {
            objectName: "giftLevels"
            Layout.leftMargin: 20
            spacing: 8
            Repeater {
                model: panel.levels
                delegate: Chip {
                    required property var modelData
                    objectName: "giftLevel_" + modelData.label
                    text: modelData.label
                    checked: panel.level === modelData.level
                    onClicked: panel.levelChosen(modelData.level)
                }
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Text {
                objectName: "giftEmpty"
                textFormat: Text.PlainText
                anchors.centerIn: parent
                visible: grid.count === 0
                text: "该档位暂无礼物"
                color: Theme.textSecondary
                font.pixelSize: 14
            }
            GridView {
                currentIndex: -1 // no current row, so no highlight glides after one
                id: grid
                objectName: "giftGrid"
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                clip: true
                reuseItems: true
                cellWidth: Math.floor(width / 4)
                cellHeight: 118
                model: panel.tiles
                delegate: GiftTile {
                    width: grid.cellWidth
                    height: grid.cellHeight
                    onChosen: (giftKey, name, price, currencyType) => confirm.show(giftKey, name, price, currencyType)
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            Layout.leftMargin: 20
            Layout.bottomMargin: 14
            text: "送出后由服务端回执上屏（避免重复显示）"
            color: Theme.textSecondary
            font.pixelSize: 12
        }
    }

    GiftConfirmDialog {
        id: confirm
        count: panel.count
        remark: panel.remark
        balanceKnown: panel.balanceKnown
        balance: panel.balance
        sending: panel.sending
        onCountChosen: (n) => panel.countChosen(n)
        onRemarkEdited: (text) => panel.remarkEdited(text)
        onSendRequested: (giftKey) => panel.sendRequested(giftKey)
    }
}
