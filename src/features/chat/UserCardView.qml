import QtQuick
import QtQuick.Layouts
import Quorvel

// A recommended user inside a message bubble: avatar, name with the gender symbol, the caption and the
// slogan. It reacts to nothing.
Rectangle {
    id: card
    objectName: "userCardView"
    required property string name
    required property string genderSymbol
    required property bool female
    required property string slogan
    // An http or https address, or "" for the placeholder.
    required property string avatar

    width: 240
    implicitHeight: column.implicitHeight + 24
    radius: 10
    color: Theme.surface
    border.color: Theme.cardBorder
    border.width: 1

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Avatar {
                size: 40
                source: card.avatar
                backdrop: Theme.surface
                objectName: "userCardAvatar"
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        objectName: "userCardName"
                        textFormat: Text.PlainText
                        Layout.fillWidth: implicitWidth > width
                        Layout.maximumWidth: implicitWidth
                        text: card.name
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.textOnSurface
                        font.pixelSize: 15
                        font.bold: true
                    }
                    Text {
                        objectName: "userCardGender"
                        textFormat: Text.PlainText
                        visible: card.genderSymbol !== ""
                        text: card.genderSymbol
                        color: card.female ? Theme.female : Theme.male
                        font.pixelSize: 15
                        font.bold: true
                    }
                    Item { Layout.fillWidth: true }
                }
                Text {
                    textFormat: Text.PlainText
                    text: "潮汐相逢 · 有人想认识你"
                    color: Theme.textSecondary
                    font.pixelSize: 12
                }
            }
        }
        Rectangle {
            objectName: "userCardSlogan"
            visible: card.slogan !== ""
            Layout.fillWidth: true
            implicitHeight: sloganText.implicitHeight + 16
            radius: 6
            color: Theme.field
            Text {
                id: sloganText
                objectName: "userCardSloganText"
                textFormat: Text.PlainText
                x: 8
                y: 8
                width: parent.width - 16
                text: card.slogan
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                color: Theme.textSecondary
                font.pixelSize: 13
            }
        }
    }
}
