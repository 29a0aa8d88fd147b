import QtQuick
import Quorvel

// A voice message: the play button (the desktop plays nothing: a toast points to the phone) and its text.
MessageBubbleRow {
    id: row
    objectName: "voiceRow"
    required property string voiceText
    bodyWidth: voice.implicitWidth
    VoiceBubble {
        id: voice
        text: row.voiceText
        own: row.isOwn
    }
}
