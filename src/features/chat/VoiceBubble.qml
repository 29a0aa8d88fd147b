import QtQuick
import QtQuick.Controls
import Quorvel

// The body of a voice message: a play button and "[语音] 12秒".
Row {
    id: voice
    property string text: ""
    property bool own: false
    spacing: 6
    ToolButton {
        id: play
        objectName: "voicePlay"
        width: 30
        height: 30
        anchors.verticalCenter: parent.verticalCenter
        ToolTip.visible: hovered
        ToolTip.text: "收听（请在手机上）"
        onClicked: ChatViews.listenVoice()
        contentItem: Text {
            textFormat: Text.PlainText
            text: Theme.glyph(Theme.iconPlay)
            font.family: Theme.iconFont
            font.pixelSize: 22
            color: voice.own ? Theme.linkOnOwnBubble : Theme.primary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 15
            color: play.hovered ? Qt.rgba(0, 0, 0, 0.12) : "transparent"
            FocusRing { shown: play.visualFocus; controlRadius: 15 }
        }
    }
    Text {
        objectName: "voiceText"
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
        text: voice.text
        color: voice.own ? Theme.textOnOwnBubble : Theme.textOnSurface
        font.pixelSize: 14
    }
}
