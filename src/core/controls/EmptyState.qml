import QtQuick
import QtQuick.Layouts
import Quorvel

// What a list or pane shows when it has nothing to show, is loading nothing yet, or failed: a large icon of
// Theme's icons, a centred text (several lines allowed) and, when actionText is set, one button under it
// ("重试", "添加好友") whose click is `action`.
//
// A failure is one state for every list: set `failure` (the controller's failure text) and `what` (what
// the list loads, in the words "加载动态失败", for a failure text that does not say): it shows the failure
// icon, what failed, why (when known) and "重试", whose click is `action`.
ColumnLayout {
    id: emptyState
    property string iconName: ""
    property string text: ""
    property string actionText: ""
    property color iconColor: Theme.textSecondary
    property color textColor: Theme.textSecondary
    property int textWidth: 320
    property string failure: ""
    property string what: ""
    readonly property bool failed: failure !== ""
    signal action()
    spacing: 10
    width: Math.min(implicitWidth, parent ? parent.width - 32 : implicitWidth)

    Text {
        objectName: "hintIcon"
        textFormat: Text.PlainText
        Layout.alignment: Qt.AlignHCenter
        visible: emptyState.failed || emptyState.iconName !== ""
        text: Theme.icon(emptyState.failed ? "cloudOff" : emptyState.iconName)
        font.family: Theme.iconFont
        font.pixelSize: 44
        color: emptyState.failed ? Theme.errorText : emptyState.iconColor
    }
    Text {
        objectName: "hintText"
        textFormat: Text.PlainText
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: Math.min(emptyState.textWidth, emptyState.parent ? emptyState.parent.width - 32 : emptyState.textWidth)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: emptyState.failed ? FailureText.what(emptyState.failure, emptyState.what) : emptyState.text
        color: emptyState.failed ? Theme.textOnSurface : emptyState.textColor
        font.pixelSize: 14
    }
    Text {
        objectName: "hintReason"
        textFormat: Text.PlainText
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: Math.min(emptyState.textWidth, emptyState.parent ? emptyState.parent.width - 32 : emptyState.textWidth)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: emptyState.failed && text !== ""
        text: emptyState.failed ? FailureText.why(emptyState.failure, emptyState.what) : ""
        color: Theme.textSecondary
        font.pixelSize: 13
    }
    SecondaryButton {
        objectName: "hintAction"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 4
        visible: emptyState.failed || emptyState.actionText !== ""
        text: emptyState.failed ? "重试" : emptyState.actionText
        onClicked: emptyState.action()
    }
}
