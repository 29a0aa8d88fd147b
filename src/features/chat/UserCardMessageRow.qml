import QtQuick
import Quorvel

// A recommended user: the card view in the bubble, or a grey note when the card cannot be read.
MessageBubbleRow {
    id: row
    objectName: "userCardRow"
    required property bool cardValid
    required property string cardName
    required property string cardGenderSymbol
    required property bool cardFemale
    // Trimmed; "" shows no slogan box.
    required property string cardSloganText
    // An http or https address, or "".
    required property string cardAvatarSource
    bodyWidth: cardValid ? 240 : note.implicitWidth
    UserCardView {
        visible: row.cardValid
        name: row.cardName
        genderSymbol: row.cardGenderSymbol
        female: row.cardFemale
        slogan: row.cardSloganText
        avatar: row.cardAvatarSource
    }
    Text {
        id: note
        objectName: "brokenCardNote"
        textFormat: Text.PlainText
        visible: !row.cardValid
        width: parent.width
        wrapMode: Text.Wrap
        text: "用户推荐卡片（内容无法解析）"
        color: row.secondaryColor
        font.pixelSize: 13
    }
}
