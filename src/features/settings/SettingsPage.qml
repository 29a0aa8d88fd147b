import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The settings tab: the about panel and the shortcuts, in a scrolling column.
Flickable {
    id: page
    objectName: "settingsPage"
    property list<string> labels
    required property AboutPanelState controller
    contentHeight: column.implicitHeight + 48
    clip: true
    ScrollBar.vertical: ScrollBar { policy: size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: page.width - 48
        spacing: 16
        AboutPanel {
            Layout.fillWidth: true
            state_: page.controller
        }
        ShortcutsPanel {
            Layout.fillWidth: true
            labels: page.labels
        }
    }
}
