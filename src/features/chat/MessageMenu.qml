import QtQuick
import QtQuick.Controls
import Quorvel

// The menu of one message, opened by the conversation view at the pointer: each entry only when allowed.
Menu {
    id: menu
    objectName: "messageMenu"
    property string messageKey: ""
    property string copyText: ""
    property bool canCopy: false
    property bool canQuote: false
    property bool canRecall: false
    signal quoteChosen(string key)
    signal recallChosen(string key)

    topPadding: 4
    bottomPadding: 4
    background: Rectangle {
        implicitWidth: 140
        color: Theme.rail
        border.color: Theme.divider
        border.width: 1
        radius: 6
    }
    ChatMenuItem {
        objectName: "copyEntry"
        text: "复制文本"
        visible: menu.canCopy
        onTriggered: ChatViews.copyText(menu.copyText)
    }
    ChatMenuItem {
        objectName: "quoteEntry"
        text: "引用消息"
        visible: menu.canQuote
        onTriggered: menu.quoteChosen(menu.messageKey)
    }
    ChatMenuItem {
        objectName: "recallEntry"
        text: "撤回消息"
        visible: menu.canRecall
        danger: true
        onTriggered: menu.recallChosen(menu.messageKey)
    }
}
