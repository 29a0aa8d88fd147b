import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// A profile editor (its one child is the content): title, content, "取消" and "保存"; the save button shows a spinner while saving. A click
// outside closes it like "取消".
Dialog {
    id: editor
    required property bool saving
    signal saveRequested()

    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    padding: 20
    background: Rectangle { color: Theme.surface; radius: 12; border.color: Theme.cardBorder }
    header: Text {
        textFormat: Text.PlainText
        text: editor.title
        color: Theme.textOnSurface
        font.pixelSize: 17
        font.bold: true
        padding: 20
        bottomPadding: 0
    }
    footer: RowLayout {
        spacing: 10
        Item { Layout.fillWidth: true }
        SecondaryButton {
            objectName: "editorCancel"
            text: "取消"
            tint: Theme.textSecondary
            Layout.bottomMargin: 16
            onClicked: editor.close()
        }
        PrimaryButton {
            objectName: "editorSave"
            text: "保存"
            busy: editor.saving
            enabled: !editor.saving
            implicitHeight: 36
            fontSize: 14
            Layout.preferredWidth: 90
            Layout.rightMargin: 20
            Layout.bottomMargin: 16
            onClicked: editor.saveRequested()
        }
    }
}
