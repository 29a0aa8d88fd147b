import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// This application's file dialog, for a platform without one of its own: the usual folders on the left,
// the path bar and the listing of one folder (sub-folders first, then the files the filter accepts) on
// the right, the filter and the buttons under them. A click chooses a file (or, where several may be
// picked, adds or removes it), a double click picks the file; a click opens a folder. A folder or a file
// typed into the path bar (Ctrl+L) opens or is picked with Enter. It opens above every dialog of the
// window, so that it takes the wheel and the keys while it shows.
Popup {
    id: dialog
    objectName: "filePickerDialog"
    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    width: parent ? Math.min(760, parent.width - 48) : 760
    height: parent ? Math.min(540, parent.height - 48) : 540
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    padding: 0
    z: 1000

    // Built while the first pick shows (the root view's holder tells the picker that the dialog is
    // there): it opens at once.
    Component.onCompleted: {
        if (FilePicker.shown) {
            dialog.open()
            list.forceActiveFocus()
        }
    }

    Connections {
        target: FilePicker
        function onShownChanged() {
            if (FilePicker.shown) {
                dialog.open()
                list.forceActiveFocus()
            } else {
                dialog.close()
            }
        }
        function onFolderChanged() {
            pathField.text = FilePicker.folder
            list.positionViewAtBeginning()
            list.currentIndex = -1
        }
    }
    // Ctrl+L, as in the desktops' dialogs: the path bar, to type a folder or a file into.
    Shortcut {
        sequence: "Ctrl+L"
        enabled: dialog.opened
        onActivated: {
            pathField.forceActiveFocus()
            pathField.selectAll()
        }
    }
    // Esc, or anything else that closes it, counts as "取消".
    onClosed: if (FilePicker.shown) FilePicker.reject()
    // Over another modal dialog (the publish dialog) the wheel would never reach the lists: the passage
    // hands it to them.
    onOpened: wheelPassage.takeFirst()

    Overlay.modal: Rectangle { color: Theme.feedDialogScrim }
    background: Rectangle {
        radius: 12
        color: Theme.surface
        border.color: Theme.cardBorder
        border.width: 1
    }

    WheelPassage {
        id: wheelPassage
        anchors.fill: parent
        visible: dialog.opened
        targets: [list, places]
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            Layout.leftMargin: 20
            Layout.rightMargin: 10
            Text {
                objectName: "pickerTitle"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: FilePicker.title !== "" ? FilePicker.title : (FilePicker.multiple ? "选择文件" : "选择一个文件")
                elide: Text.ElideRight
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.textOnSurface
            }
            IconButton {
                objectName: "pickerClose"
                iconName: "close"
                tip: "关闭"
                onClicked: FilePicker.reject()
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.divider }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // The usual folders.
            ListView {
                currentIndex: -1 // no current row, so no highlight glides after one
                id: places
                objectName: "pickerPlaces"
                Layout.preferredWidth: 150
                Layout.fillHeight: true
                Layout.topMargin: 8
                clip: true
                model: FilePicker.places
                delegate: SideTab {
                    id: place
                    required property var modelData
                    objectName: "pickerPlace"
                    width: ListView.view.width
                    implicitHeight: 36
                    iconName: "folder"
                    label: modelData.label
                    selected: FilePicker.folder === modelData.path
                    readonly property bool current: selected
                    onClicked: FilePicker.openFolder(modelData.path)
                }
            }
            Rectangle { Layout.fillHeight: true; Layout.preferredWidth: 1; color: Theme.divider }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 12
                spacing: 8

                // The path bar: the folder shown; another one typed and Enter opens it.
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    IconButton {
                        objectName: "pickerUp"
                        enabled: FilePicker.canGoUp
                        iconName: "arrowUp"
                        tip: "上一级"
                        onClicked: FilePicker.goUp()
                    }
                    TextField {
                        id: pathField
                        objectName: "pickerPath"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 34
                        text: FilePicker.folder
                        color: Theme.textOnSurface
                        placeholderText: "文件夹路径"
                        placeholderTextColor: Theme.textSecondary
                        selectByMouse: true
                        font.pixelSize: 13
                        onAccepted: FilePicker.openPath(text)
                        background: Rectangle {
                            radius: 8
                            color: Theme.field
                            border.color: pathField.activeFocus ? Theme.primary : Theme.divider
                        }
                    }
                }
                Text {
                    objectName: "pickerFolderError"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    visible: FilePicker.folderError !== ""
                    text: FilePicker.folderError
                    elide: Text.ElideMiddle
                    font.pixelSize: 12
                    color: Theme.warning
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    radius: 8
                    color: Theme.field
                    border.color: Theme.divider

                    ListView {
                        id: list
                        objectName: "pickerList"
                        anchors.fill: parent
                        anchors.margins: 1
                        clip: true
                        model: FilePicker.entries
                        currentIndex: -1
                        keyNavigationEnabled: true
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar { objectName: "pickerScrollBar" }
                        Keys.onReturnPressed: if (currentIndex >= 0) FilePicker.activate(currentIndex)
                        Keys.onEnterPressed: if (currentIndex >= 0) FilePicker.activate(currentIndex)
                        Keys.onSpacePressed: if (currentIndex >= 0) FilePicker.choose(currentIndex)

                        delegate: Rectangle {
                            id: entry
                            required property int index
                            required property string name
                            required property string path
                            required property bool isFolder
                            required property bool selected
                            required property string detail
                            objectName: "pickerEntry"
                            width: ListView.view.width
                            height: 36
                            color: entry.selected ? Theme.selectedRow
                                 : (entryHover.hovered || ListView.isCurrentItem ? Theme.hover : "transparent")
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 10
                                anchors.rightMargin: 12
                                spacing: 8
                                Text {
                                    objectName: "pickerCheck"
                                    textFormat: Text.PlainText
                                    visible: FilePicker.multiple && !entry.isFolder
                                    text: Theme.icon(entry.selected ? "checkBox" : "checkBoxBlank")
                                    font.family: Theme.iconFont
                                    font.pixelSize: 18
                                    color: entry.selected ? Theme.primary : Theme.textSecondary
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    text: Theme.icon(entry.isFolder ? "folder" : "file")
                                    font.family: Theme.iconFont
                                    font.pixelSize: 18
                                    color: entry.isFolder ? Theme.warning : Theme.textSecondary
                                }
                                Text {
                                    objectName: "pickerEntryName"
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: entry.name
                                    elide: Text.ElideMiddle
                                    font.pixelSize: 13
                                    color: Theme.textOnSurface
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    text: entry.detail
                                    font.pixelSize: 12
                                    color: Theme.textSecondary
                                }
                            }
                            HoverHandler { id: entryHover }
                            PressTap {
                                onTapped: {
                                    list.currentIndex = entry.index
                                    if (entry.isFolder)
                                        FilePicker.openFolder(entry.path)
                                    else
                                        FilePicker.choose(entry.index)
                                }
                                onDoubleTapped: if (!entry.isFolder) FilePicker.activate(entry.index)
                            }
                        }
                    }
                    EmptyState {
                        objectName: "pickerEmpty"
                        anchors.centerIn: parent
                        visible: list.count === 0
                        iconName: "folder"
                        text: "这个文件夹里没有可选的文件"
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.divider }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 10
            Text {
                objectName: "pickerFilter"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "文件类型：" + FilePicker.filterText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Theme.textSecondary
            }
            Text {
                objectName: "pickerCount"
                textFormat: Text.PlainText
                visible: FilePicker.multiple && FilePicker.selectedCount > 0
                text: "已选择 " + FilePicker.selectedCount + " 个"
                font.pixelSize: 12
                color: Theme.textOnSurface
            }
            SecondaryButton {
                objectName: "pickerCancel"
                text: "取消"
                tint: Theme.textSecondary
                implicitHeight: 38
                onClicked: FilePicker.reject()
            }
            PrimaryButton {
                objectName: "pickerOpen"
                text: "打开"
                implicitHeight: 38
                implicitWidth: 88
                enabled: FilePicker.selectedCount > 0
                onClicked: FilePicker.accept()
            }
        }
    }
}
