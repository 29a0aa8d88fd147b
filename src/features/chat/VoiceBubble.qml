import QtQuick
import Quorvel

// The body of a voice message: a play button and "[语音] 12秒".
Row {
    id: voice
    property string text: ""
    property bool own: false
    spacing: 6
    IconButton {
        objectName: "voicePlay"
        diameter: 30
        iconSize: 22
        anchors.verticalCenter: parent.verticalCenter
        iconName: "play"
        tint: voice.own ? Theme.linkOnOwnBubble : Theme.primary
        hoverFill: Theme.bubbleHover
        tip: "收听（请在手机上）"
        onClicked: ChatViews.listenVoice()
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
