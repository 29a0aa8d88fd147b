import QtQuick
import QtQuick.Controls
import Quorvel

// The context menu of selectable text: 复制 (the selection, as plain text) and 全选.
Menu {
    id: menu
    objectName: "copyMenu"
    // The text item whose selection the menu works on (selectionStart, selectionEnd, selectAll()).
    property TextEdit target
    // Called for 复制; the view knows how its selection becomes plain text.
    signal copyRequested()

    readonly property bool hasSelection: target !== null && target.selectionStart !== target.selectionEnd

    topPadding: 4
    bottomPadding: 4
    background: Rectangle {
        implicitWidth: 120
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
            color: item.enabled ? Theme.textOnSurface : Theme.textSecondary
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: item.highlighted ? Theme.divider : "transparent"
            radius: 4
        }
    }

    Action {
        objectName: "copyAction"
        text: "复制"
        enabled: menu.hasSelection
        onTriggered: menu.copyRequested()
    }
    Action {
        objectName: "selectAllAction"
        text: "全选"
        enabled: menu.target !== null && menu.target.length > 0
        onTriggered: menu.target.selectAll()
    }
}
