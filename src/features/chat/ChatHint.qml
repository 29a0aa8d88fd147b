import QtQuick
import QtQuick.Layouts
import Quorvel

// A centred icon and text (several lines allowed) with an optional action button below: the empty, error
// and idle states of the chat tab.
ColumnLayout {
    id: hint
    property string glyph: ""
    property string text: ""
    property string actionText: ""
    signal action()
    spacing: 10
    width: Math.min(implicitWidth, parent ? parent.width - 32 : implicitWidth)

    Text {
        textFormat: Text.PlainText
        Layout.alignment: Qt.AlignHCenter
        text: Theme.glyph(hint.glyph)
        font.family: Theme.iconFont
        font.pixelSize: 44
        color: Theme.textSecondary
    }
    Text {
        objectName: "hintText"
        textFormat: Text.PlainText
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 280
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: hint.text
        color: Theme.textSecondary
        font.pixelSize: 14
    }
    ChatTextButton {
        objectName: "hintAction"
        Layout.alignment: Qt.AlignHCenter
        visible: hint.actionText !== ""
        text: hint.actionText
        onClicked: hint.action()
    }
}
