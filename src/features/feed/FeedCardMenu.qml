import QtQuick
import QtQuick.Controls
import Quorvel

// The context menu of a post card, opened by the list that holds the cards: "复制正文", "查看作者主页" and
// "删除动态", each only where it applies; without any entry it does not open.
Menu {
    id: menu
    objectName: "feedCardMenu"
    property string copyText: ""
    property var entries: []
    signal authorChosen()
    signal deleteChosen()

    // Opens at the point of the item, for a card of these facts; false when no entry applies.
    function showFor(item, x, y, copy, authorLinked, deletable) {
        const list = FeedMedia.menuEntries(copy, authorLinked, deletable)
        if (list.length === 0)
            return false
        copyText = copy
        entries = list
        popup(item, x, y)
        return true
    }

    topPadding: 4
    bottomPadding: 4
    background: Rectangle {
        implicitWidth: 140
        color: Theme.rail
        border.color: Theme.divider
        border.width: 1
        radius: 6
    }

    Repeater {
        model: menu.entries
        delegate: MenuItem {
            id: item
            required property string modelData
            objectName: "menu_" + modelData
            implicitHeight: 32
            leftPadding: 14
            rightPadding: 14
            text: FeedMedia.menuLabel(modelData)
            contentItem: Text {
                text: item.text
                font.pixelSize: 13
                color: item.modelData === "delete" ? Theme.errorText : Theme.textOnSurface
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                color: item.highlighted ? Theme.divider : "transparent"
                radius: 4
            }
            onTriggered: {
                if (item.modelData === "copy")
                    FeedMedia.copyText(menu.copyText)
                else if (item.modelData === "author")
                    menu.authorChosen()
                else
                    menu.deleteChosen()
            }
        }
    }
}
