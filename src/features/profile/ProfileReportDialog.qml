import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// "举报 <name>": six reasons as chips; "其他" asks for a text of at most 50 symbols. 提交举报 closes only
// with a valid reason, which the card then sends.
Popup {
    id: dialog
    objectName: "reportDialog"
    property ProfileController controller: null
    property string targetName: ""
    property string chosen: ""
    function openFor(name) { targetName = name; open() }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: Theme.innerDialogScrim }
    background: Rectangle { radius: 12; color: Theme.surface; border.color: Theme.cardBorder }
    onOpened: { chosen = ""; other.text = "" }

    ColumnLayout {
        width: 320
        spacing: 10
        Text {
            objectName: "reportTitle"
            textFormat: Text.PlainText
            Layout.preferredWidth: 320
            text: "举报 " + dialog.targetName
            elide: Text.ElideRight
            font.pixelSize: 16
            font.bold: true
            color: Theme.textOnSurface
        }
        Text {
            textFormat: Text.PlainText
            text: "请选择举报原因"
            font.pixelSize: 13
            color: Theme.textSecondary
        }
        Flow {
            Layout.preferredWidth: 320
            spacing: 8
            Repeater {
                model: ProfileCards.reportReasons()
                delegate: Chip {
                    required property string modelData
                    objectName: "reason_" + modelData
                    text: modelData
                    checked: dialog.chosen === modelData
                    onClicked: dialog.chosen = modelData
                }
            }
        }
        TextField {
            id: other
            objectName: "reportOther"
            Layout.preferredWidth: 320
            visible: dialog.chosen === "其他"
            placeholderText: "请简要描述问题"
            color: Theme.textOnSurface
            onTextEdited: {
                const cut = ProfileCards.limitSymbols(text, 50)
                if (cut !== text) text = cut
            }
            background: FieldFrame { focused: other.activeFocus }
        }
        Text {
            textFormat: Text.PlainText
            Layout.alignment: Qt.AlignRight
            visible: other.visible
            text: ProfileCards.symbolCount(other.text) + "/50"
            font.pixelSize: 12
            color: Theme.textSecondary
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            SecondaryButton {
                objectName: "reportCancel"
                text: "取消"
                tint: Theme.textSecondary
                onClicked: dialog.close()
            }
            PrimaryButton {
                objectName: "reportSubmit"
                fontSize: 13
                implicitHeight: 36
                textColor: Theme.textOnSurface
                text: "提交举报"
                tint: Theme.danger
                onClicked: {
                    const reason = ProfileCards.reportReason(dialog.chosen, other.text)
                    if (!ProfileCards.isValidReportReason(reason)) return
                    dialog.close()
                    if (dialog.controller) dialog.controller.submitReport(reason)
                }
            }
        }
    }
}
