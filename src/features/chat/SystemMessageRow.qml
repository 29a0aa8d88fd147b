import QtQuick
import Quorvel

// A system line of the conversation (tips, recall placeholders): small grey text, centred, no bubble.
Item {
    id: row
    required property string messageId
    required property string content
    width: ListView.view ? ListView.view.width : 640
    implicitHeight: label.implicitHeight + 16
    Text {
        id: label
        objectName: "systemText"
        textFormat: Text.PlainText
        anchors.centerIn: parent
        width: Math.min(implicitWidth, row.width - 48)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: LinkSupport.shownText(row.content)
        color: Theme.textSecondary
        font.pixelSize: 12
    }
}
