import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// "设置备注": the remark draft in a field of at most 20 symbols; 保存 keeps the dialog open on failure.
Popup {
    id: dialog
    objectName: "remarkDialog"
    property ProfileController controller: null
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: Theme.innerDialogScrim }
    background: Rectangle { radius: 12; color: Theme.surface; border.color: Theme.cardBorder }
    onOpened: {
        field.text = controller ? controller.remarkDraft : ""
        field.forceActiveFocus()
    }

    Connections {
        target: dialog.controller
        enabled: dialog.opened
        function onRemarkSaved(ok) { if (ok) dialog.close() }
    }

    ColumnLayout {
        width: 320
        spacing: 10
        Text {
            textFormat: Text.PlainText
            text: "设置备注"
            font.pixelSize: 16
            font.bold: true
            color: Theme.textOnSurface
        }
        TextField {
            id: field
            objectName: "remarkField"
            Layout.preferredWidth: 320
            placeholderText: "给 TA 起个备注名（清空即删除）"
            color: Theme.textOnSurface
            // The limit counts what the user sees as one symbol.
            onTextEdited: {
                const cut = ProfileCards.limitSymbols(text, 20)
                if (cut !== text) text = cut
                if (dialog.controller) dialog.controller.remarkDraft = text
            }
            background: FieldFrame { focused: field.activeFocus }
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "备注名只对你自己可见"
                font.pixelSize: 12
                color: Theme.textSecondary
            }
            Text {
                objectName: "remarkCounter"
                textFormat: Text.PlainText
                text: ProfileCards.symbolCount(field.text) + "/20"
                font.pixelSize: 12
                color: Theme.textSecondary
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            SecondaryButton {
                objectName: "remarkCancel"
                text: "取消"
                tint: Theme.textSecondary
                onClicked: dialog.close()
            }
            PrimaryButton {
                objectName: "remarkSave"
                text: "保存"
                fontSize: 13
                implicitHeight: 36
                busy: dialog.controller !== null && dialog.controller.savingRemark
                enabled: dialog.controller !== null && !dialog.controller.savingRemark
                onClicked: dialog.controller.submitRemark()
            }
        }
    }
}
