import QtQuick
import QtQuick.Controls
import Quorvel

// The context menu of a post card, opened by the list that holds the cards: "复制正文", "查看作者主页" and
// "删除动态", each only where it applies; without any entry it does not open.
Menu {
    id: menu
    objectName: "feedCardMenu"
    property string copyText: ""
    // The entries shown, in order ("copy", "author", "delete").
    property list<string> entries
    signal authorChosen()
    signal deleteChosen()

    // Opens at the point of the item, for a card of these facts; false when no entry applies.
    function showFor(item, x, y, copy, authorLinked, deletable) {
        const list = FeedMedia.menuEntries(copy, authorLinked, deletable)
        if (list.length === 0)
            return false
        copyText = copy
        entries = list
        while (count > 0)
            takeItem(0)
        for (const entry of list)
            addAction(entry === "copy" ? copyAction : (entry === "author" ? authorAction : deleteAction))
        popup(item, x, y)
        return true
    }

    property list<Action> _actions: [
        Action {
            id: copyAction
            objectName: "menu_copy"
            text: FeedMedia.menuLabel("copy")
            onTriggered: FeedMedia.copyText(menu.copyText)
        },
        Action {
            id: authorAction
            objectName: "menu_author"
            text: FeedMedia.menuLabel("author")
            onTriggered: menu.authorChosen()
        },
        Action {
            id: deleteAction
            objectName: "menu_delete"
            text: FeedMedia.menuLabel("delete")
            onTriggered: menu.deleteChosen()
        }
    ]

    topPadding: 4
    bottomPadding: 4
    background: Rectangle {
        implicitWidth: 140
        color: Theme.rail
        border.color: Theme.divider
        border.width: 1
        radius: 6
    }
    delegate: MenuItem {
        id: item
        implicitHeight: 32
        leftPadding: 14
        rightPadding: 14
        contentItem: Text {
            textFormat: Text.PlainText
            text: item.text
            font.pixelSize: 13
            color: item.action && item.action.objectName === "menu_delete" ? Theme.errorText : Theme.textOnSurface
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: item.highlighted ? Theme.divider : "transparent"
            radius: 4
        }
    }
}
