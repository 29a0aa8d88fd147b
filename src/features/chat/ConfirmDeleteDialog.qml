import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// "删除会话": only "删除" confirms; "取消" and every other way of closing count as no.
Dialog {
    id: dialog
    objectName: "deleteDialog"
    property string conversationId: ""
    property string name: ""
    signal confirmed(string conversationId)

    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 360
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        color: Theme.surface
        radius: 12
        border.color: Theme.cardBorder
        border.width: 1
    }
    Overlay.modal: Rectangle { color: Theme.dialogScrim }
    onAccepted: dialog.confirmed(dialog.conversationId)

    header: Text {
        textFormat: Text.PlainText
        topPadding: 18
        leftPadding: 20
        text: "删除会话"
        color: Theme.textOnSurface
        font.pixelSize: 16
        font.bold: true
    }
    ColumnLayout {
        anchors.fill: parent
        spacing: 18
        Text {
            objectName: "deleteQuestion"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: ChatViews.deleteQuestion(dialog.name)
            color: Theme.textSecondary
            font.pixelSize: 14
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Item { Layout.fillWidth: true }
            SecondaryButton {
                objectName: "deleteCancel"
                text: "取消"
                tint: Theme.textSecondary
                onClicked: dialog.reject()
            }
            PrimaryButton {
                objectName: "deleteConfirm"
                text: "删除"
                implicitHeight: 36
                fontSize: 14
                tint: Theme.danger
                textColor: Theme.textOnSurface
                onClicked: dialog.accept()
            }
        }
    }
}
