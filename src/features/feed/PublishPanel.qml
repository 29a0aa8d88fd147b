import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The publish dialog: the text, up to nine images, a topic found by searching and the anonymous switch.
// A click outside does not close it, and while a post is being published nothing does (×, "取消" and Esc
// wait): the post may be created meanwhile, and its answer must not be dropped. finished(true) follows a
// successful publish, finished(false) any other close.
Popup {
    id: dialog
    objectName: "publishPanel"
    modal: true
    focus: true
    closePolicy: busy ? Popup.NoAutoClose : Popup.CloseOnEscape
    parent: Overlay.overlay
    width: 640
    height: 620
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    padding: 0

    property PublishController controller: null
    readonly property bool busy: controller ? controller.publishing : false
    property bool _published: false
    signal finished(bool published)

    function openPanel() {
        controller = FeedControllers.publish()
        _published = false
        topicField.text = ""
        open()
        textArea.forceActiveFocus()
        controller.search("")
    }

    onClosed: finished(_published)

    Connections {
        target: dialog.controller
        function onPublished() {
            dialog._published = true
            dialog.close()
        }
    }

    Overlay.modal: Rectangle { color: Theme.feedDialogScrim }
    background: Rectangle {
        radius: 12
        color: Theme.surface
        border.color: Theme.cardBorder
        border.width: 1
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
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "发布动态"
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.textOnSurface
            }
            IconButton {
                objectName: "publishClose"
                enabled: !dialog.busy
                iconName: "close"
                tip: "关闭"
                onClicked: dialog.close()
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.divider }

        Flickable {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: form.implicitHeight + 24
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: form
                x: 20
                y: 12
                width: body.width - 40
                spacing: 10

                TextArea {
                    id: textArea
                    objectName: "publishText"
                    textFormat: TextEdit.PlainText
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(Math.max(6, lineCount), 8) * 20 + topPadding + bottomPadding
                    placeholderText: "分享此刻的想法…"
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 14
                    text: dialog.controller ? dialog.controller.text : ""
                    onTextChanged: {
                        if (!dialog.controller || text === dialog.controller.text)
                            return
                        const limited = dialog.controller.limitText(text)
                        if (limited !== text) {
                            const at = Math.min(cursorPosition, limited.length)
                            text = limited
                            cursorPosition = at
                        }
                        dialog.controller.text = limited
                    }
                    // Tab moves on to the next control, as in a one-line field; it is no character of a post.
                    Keys.onTabPressed: textArea.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                    Keys.onBacktabPressed: textArea.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                    background: FieldFrame { focused: textArea.activeFocus }
                }
                Text {
                    objectName: "publishCounter"
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignRight
                    text: dialog.controller ? dialog.controller.counterText : ""
                    font.pixelSize: 12
                    color: Theme.textSecondary
                }

                Row {
                    spacing: 8
                    Text { textFormat: Text.PlainText; text: "图片"; font.pixelSize: 14; color: Theme.textOnSurface }
                    Text { textFormat: Text.PlainText; text: "最多 9 张"; font.pixelSize: 12; color: Theme.textSecondary; anchors.baseline: parent.children[0].baseline }
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 10
                    Repeater {
                        model: dialog.controller ? dialog.controller.images : null
                        delegate: Item {
                            id: tile
                            required property string path
                            required property url source
                            objectName: "publishImage"
                            width: 78
                            height: 78
                            Rectangle {
                                anchors.fill: parent
                                radius: 8
                                color: Theme.field
                                clip: true
                                Image {
                                    id: thumb
                                    anchors.fill: parent
                                    asynchronous: true
                                    fillMode: Image.PreserveAspectCrop
                                    source: tile.source
                                    sourceSize.width: 156
                                    sourceSize.height: 156
                                }
                                // The picture's corners rounded like the box's: covered with the dialog's colour.
                                RoundedCorners {
                                    objectName: "publishImageCorners"
                                    anchors.fill: parent
                                    radius: 8
                                    backdrop: Theme.surface
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    visible: thumb.status === Image.Error
                                    text: Theme.icon("brokenImage")
                                    font.family: Theme.iconFont
                                    font.pixelSize: 26
                                    color: Theme.textSecondary
                                }
                            }
                            IconButton {
                                objectName: "removeImage"
                                diameter: 22
                                iconSize: 14
                                iconName: "close"
                                tint: Theme.textOnSurface
                                fill: Theme.scrim
                                focusPolicy: Qt.NoFocus
                                anchors.right: parent.right
                                anchors.top: parent.top
                                anchors.margins: -4
                                onClicked: dialog.controller.removeImage(tile.path)
                            }
                        }
                    }
                    // A button, which takes the press: the picker it opens makes this dialog step back before
                    // the release, and a press left to pass would reach the feed card under the dialog.
                    AbstractButton {
                        objectName: "addImageTile"
                        visible: dialog.controller ? dialog.controller.canAddImage : false
                        width: 78
                        height: 78
                        focusPolicy: Qt.NoFocus
                        background: Rectangle {
                            radius: 8
                            color: Theme.field
                            border.color: Theme.divider
                        }
                        contentItem: Item {}
                        Column {
                            anchors.centerIn: parent
                            spacing: 2
                            Text {
                                textFormat: Text.PlainText
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: Theme.icon("addPhoto")
                                font.family: Theme.iconFont
                                font.pixelSize: 26
                                color: Theme.textSecondary
                            }
                            Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: "添加图片"; font.pixelSize: 11; color: Theme.textSecondary }
                        }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        onClicked: dialog.controller.pick()
                    }
                }

                RowLayout {
                    spacing: 8
                    Text { textFormat: Text.PlainText; text: "话题"; font.pixelSize: 14; color: Theme.textOnSurface }
                    Rectangle {
                        objectName: "chosenTopic"
                        visible: dialog.controller ? dialog.controller.hasTopic : false
                        Layout.preferredHeight: 30
                        Layout.preferredWidth: chosen.implicitWidth + 40
                        radius: 15
                        color: Theme.raised
                        border.color: Theme.cardBorder
                        Text {
                            id: chosen
                            textFormat: Text.PlainText
                            x: 13
                            anchors.verticalCenter: parent.verticalCenter
                            text: dialog.controller ? dialog.controller.topicLabel : ""
                            font.pixelSize: 13
                            color: Theme.primary
                        }
                        IconButton {
                            objectName: "removeTopic"
                            diameter: 22
                            iconSize: 14
                            iconName: "close"
                            focusPolicy: Qt.NoFocus
                            anchors.right: parent.right
                            anchors.rightMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            onClicked: dialog.controller.chooseTopicByKey("")
                        }
                    }
                }
                TextField {
                    id: topicField
                    objectName: "topicSearch"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 34
                    leftPadding: 32
                    placeholderText: "搜索话题（可不选）"
                    onTextEdited: if (dialog.controller) dialog.controller.search(text)
                    Text {
                        textFormat: Text.PlainText
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: Theme.icon("topic")
                        font.family: Theme.iconFont
                        font.pixelSize: 16
                        color: Theme.textSecondary
                    }
                }
                // While a search runs its spinner stands in for the chips; the answer brings them back.
                BusyIndicator {
                    objectName: "topicsLoading"
                    visible: dialog.controller ? dialog.controller.topicsLoading : false
                    running: visible
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                }
                Flow {
                    objectName: "topicResults"
                    visible: dialog.controller ? !dialog.controller.topicsLoading : false
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: dialog.controller ? dialog.controller.topicResults : null
                        delegate: Chip {
                            id: chip
                            required property string label
                            required property string topicKey
                            objectName: "topicChip"
                            text: chip.label
                            onClicked: dialog.controller.chooseTopicByKey(chip.topicKey)
                        }
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.divider }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 8
            RowLayout {
                visible: dialog.controller ? dialog.controller.error !== "" : false
                spacing: 6
                Text {
                    textFormat: Text.PlainText
                    text: Theme.icon("error")
                    font.family: Theme.iconFont
                    font.pixelSize: 16
                    color: Theme.warning
                }
                Text {
                    objectName: "publishError"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: dialog.controller ? dialog.controller.error : ""
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Theme.warning
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Switch {
                    id: anonymousSwitch
                    objectName: "anonymousSwitch"
                    // The label beside it is a Text of its own: no padding between the two.
                    leftPadding: 0
                    rightPadding: 0
                    checked: dialog.controller ? dialog.controller.anonymous : false
                    onToggled: dialog.controller.anonymous = checked
                    indicator: Rectangle {
                        implicitWidth: 40
                        implicitHeight: 22
                        x: anonymousSwitch.leftPadding
                        y: (anonymousSwitch.height - height) / 2
                        radius: 11
                        color: anonymousSwitch.checked ? Theme.primary : Theme.raised
                        border.color: Theme.cardBorder
                        Rectangle {
                            x: anonymousSwitch.checked ? parent.width - width - 3 : 3
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            radius: 8
                            color: Theme.textOnSurface
                            Behavior on x { NumberAnimation { duration: 120 } }
                        }
                        FocusRing { shown: anonymousSwitch.visualFocus; controlRadius: 11 }
                    }
                }
                Text { textFormat: Text.PlainText; text: "匿名发布"; font.pixelSize: 13; color: Theme.textOnSurface }
                Item { Layout.fillWidth: true }
                SecondaryButton {
                    objectName: "publishCancel"
                    text: "取消"
                    tint: Theme.textSecondary
                    implicitHeight: 40
                    enabled: !dialog.busy
                    onClicked: dialog.close()
                }
                PrimaryButton {
                    objectName: "publishSubmit"
                    text: "发布"
                    implicitHeight: 40
                    implicitWidth: 96
                    busy: dialog.busy
                    enabled: dialog.controller ? dialog.controller.canPublish : false
                    onClicked: dialog.controller.submit()
                }
            }
        }
    }
}
