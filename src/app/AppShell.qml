import QtQuick
import QtQuick.Layouts
import Quorvel

// The signed-in frame: a rail of six tabs, the search button, and the current tab's page.
FocusScope {
    id: shell
    objectName: "appShell"
    focus: true
    Component.onCompleted: forceActiveFocus()

    property AppShellState shellState: AppShellState {
        onSearchRequested: shell.searchRequested()
    }
    signal searchRequested()

    // Ctrl+1…6 and Ctrl+F act whatever holds the focus, also nothing (after a dialog closed), and not while
    // a dialog or a page over the shell shows. Two ways in, one handler:
    // - window shortcuts, which come before the focused item. A popup that is modal or closes with Esc
    //   keeps them from acting while it shows; a page over the shell disables them.
    // - the keys that reach the shell: a focused item with keys of its own (a selectable text, a list with
    //   key navigation, the message field) takes the shortcuts' turn for every key, then passes on the ones
    //   it does not use, which come up to here.
    // Ctrl+7…9 are no shortcuts: they go to the focused control.
    Instantiator {
        model: 6
        delegate: Shortcut {
            required property int index
            sequence: "Ctrl+" + (index + 1)
            autoRepeat: false
            enabled: !ShellLayers.shown
            onActivated: shell.shellState.handleShortcut(Qt.Key_1 + index)
        }
    }
    Shortcut {
        sequence: "Ctrl+F"
        autoRepeat: false
        enabled: !ShellLayers.shown
        onActivated: shell.shellState.handleShortcut(Qt.Key_F)
    }
    Keys.onPressed: (event) => {
        if (shell.shellState.handleKey(event.key, event.modifiers, event.isAutoRepeat))
            event.accepted = true
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "navRail"
            Layout.fillHeight: true
            Layout.preferredWidth: 84
            color: Theme.rail

            ColumnLayout {
                anchors.fill: parent
                anchors.topMargin: 16
                anchors.bottomMargin: 16
                spacing: 6

                Image {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 14
                    source: "image://assets/images/logo.png"
                    sourceSize.width: 30
                    sourceSize.height: 30
                    width: 30
                    height: 30
                }

                Repeater {
                    model: shell.shellState.tabs
                    delegate: NavRailItem {
                        id: navItem
                        Layout.alignment: Qt.AlignHCenter
                        onClicked: shell.shellState.tabs.select(navItem.index)
                    }
                }

                Item { Layout.fillHeight: true }

                IconButton {
                    objectName: "searchButton"
                    Layout.alignment: Qt.AlignHCenter
                    focusPolicy: Qt.NoFocus
                    diameter: 40
                    iconSize: 24
                    iconName: "search"
                    tip: "全局搜索（Ctrl+F）"
                    onClicked: shell.searchRequested()
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Theme.divider
        }

        Item {
            objectName: "tabPage"
            Layout.fillWidth: true
            Layout.fillHeight: true
            property int index: shell.shellState.tabs.currentIndex
            // The page of the current tab, handed the tab labels and its controller; a tab without a page
            // shows an empty area.
            SafeLoader {
                id: tabView
                anchors.fill: parent
                autoLoad: false
                readonly property url page: shell.shellState.tabs.currentPage
                onPageChanged: show()
                Component.onCompleted: show()
                function show() {
                    if (String(page) === String(source))
                        return
                    const controller = shell.shellState.tabs.currentController()
                    properties = controller ? { labels: shell.shellState.tabs.labels, controller: controller }
                                            : { labels: shell.shellState.tabs.labels }
                    source = page
                    load()
                }
            }
        }
    }

    // The one profile card, opened over whatever tab shows by every place that shows a person.
    ProfileDialog {
        id: profileCard
    }
    Connections {
        target: ProfileCards
        function onOpenRequested() { profileCard.openFor(ProfileCards.controller()) }
    }

    // Ctrl+F and the rail's search button: the global search over the shell.
    onSearchRequested: if (!searchDialog.visible) searchDialog.open()
    SearchDialog {
        id: searchDialog
        // The shell's keys work again once the dialog is gone.
        onClosed: shell.forceActiveFocus()
    }
}
