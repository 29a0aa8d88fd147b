import QtQuick
import QtQuick.Layouts
import Quorvel

// A failure over rows that stay shown (a refresh that failed): a strip above the list with what failed,
// why and "重试", whose click is `action`. The same words as the failure state of an empty list
// (`EmptyState`'s `failure` and `what`). Shown while `failure` is set.
Rectangle {
    id: strip
    property string failure: ""
    property string what: ""
    signal action()
    visible: failure !== ""
    implicitHeight: visible ? row.implicitHeight + 12 : 0
    color: Theme.errorCard
    radius: 6

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 6
        spacing: 8
        Text {
            textFormat: Text.PlainText
            text: Theme.icon("cloudOff")
            font.family: Theme.iconFont
            font.pixelSize: 16
            color: Theme.errorCardText
        }
        Text {
            objectName: "stripText"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            elide: Text.ElideRight
            text: FailureText.line(strip.failure, strip.what)
            color: Theme.errorCardText
            font.pixelSize: 13
        }
        SecondaryButton {
            objectName: "stripRetry"
            flat: true
            text: "重试"
            onClicked: strip.action()
        }
    }
}
