import QtQuick
import QtQuick.Layouts
import Quorvel

// One row of the comment list: indented by its depth, the commenter, the time, the text as link text, a
// reply link, and the like count for display.
Item {
    id: row
    objectName: "commentRow"
    required property feedComment comment
    signal replyRequested()

    implicitHeight: body.implicitHeight + 12

    RowLayout {
        id: body
        x: row.comment.indent
        y: 6
        width: row.width - row.comment.indent
        spacing: 8

        Avatar {
            Layout.alignment: Qt.AlignTop
            size: 30
            source: row.comment.avatar
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    objectName: "commentName"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    Layout.maximumWidth: implicitWidth
                    text: row.comment.nameLine
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 13
                    color: Theme.textSecondary
                }
                Text {
                    objectName: "commentTime"
                    textFormat: Text.PlainText
                    text: row.comment.timeText
                    font.pixelSize: 11
                    color: Theme.textSecondary
                }
                Text {
                    objectName: "commentDeregistered"
                    textFormat: Text.PlainText
                    visible: row.comment.deregistered
                    text: "已注销"
                    font.pixelSize: 11
                    color: Theme.errorText
                }
                Item { Layout.fillWidth: true }
                Text {
                    textFormat: Text.PlainText
                    text: Theme.icon(row.comment.isLike ? "like" : "likeOff")
                    font.family: Theme.iconFont
                    font.pixelSize: 13
                    color: row.comment.isLike ? Theme.feedLike : Theme.textSecondary
                }
                Text {
                    textFormat: Text.PlainText
                    text: row.comment.likeText
                    font.pixelSize: 11
                    color: Theme.textSecondary
                }
            }
            LinkText {
                objectName: "commentText"
                Layout.fillWidth: true
                text: row.comment.content
                font.pixelSize: 14
            }
            Text {
                objectName: "replyLink"
                textFormat: Text.PlainText
                text: "回复"
                font.pixelSize: 12
                color: Theme.primary
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: row.replyRequested() }
            }
        }
    }
}
