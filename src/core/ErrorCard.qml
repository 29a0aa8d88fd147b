import QtQuick
import Quorvel

// Stands in for a view that failed to build: the error and where the full log is.
Rectangle {
    id: card
    property string errorText
    property string logPath: ErrorReporting.logPath
    objectName: "errorCard"
    color: Theme.errorCard
    radius: 8

    Flickable {
        anchors.fill: parent
        anchors.margins: 16
        contentHeight: column.implicitHeight
        clip: true
        Column {
            id: column
            width: parent.width
            spacing: 10
            Row {
                spacing: 8
                Text { textFormat: Text.PlainText; text: Theme.icon("error"); font.family: Theme.iconFont; font.pixelSize: 22; color: Theme.errorText }
                Text { textFormat: Text.PlainText; text: "界面渲染出错"; color: Theme.textOnSurface; font.pixelSize: 16; font.bold: true }
            }
            TextEdit {
                textFormat: TextEdit.PlainText
                width: parent.width
                text: card.errorText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.errorCardText
            }
            TextEdit {
                textFormat: TextEdit.PlainText
                visible: card.logPath !== ""
                width: parent.width
                text: "完整日志：" + card.logPath
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.errorCardNote
            }
        }
    }
}
