import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The global search over the shell: the query with its buttons, the scope chips and the result area that
// the controller's view decides. Closing keeps query, scope and hits in the controller.
Popup {
    id: dialog
    objectName: "searchDialog"
    modal: true
    focus: true
    width: 620
    height: 580
    padding: 16
    anchors.centerIn: Overlay.overlay
    closePolicy: Popup.CloseOnEscape

    property GlobalSearchController controller: null

    onAboutToShow: {
        controller = SearchCenter.controller()
        field.text = controller.input
    }
    onOpened: field.forceActiveFocus()

    background: Rectangle {
        radius: 14
        color: Theme.surface
        border.color: Theme.cardBorder
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            TextField {
                id: field
                objectName: "searchField"
                Layout.fillWidth: true
                implicitHeight: 40
                leftPadding: 36
                rightPadding: 36
                placeholderText: "搜索用户 / 话题 / 动态（回车搜索）"
                color: Theme.textOnSurface
                font.pixelSize: 14
                onTextEdited: if (dialog.controller) dialog.controller.input = text
                // Enter and the keypad's Enter both submit the field: one search request.
                onAccepted: if (dialog.controller) dialog.controller.requestSearch()
                Connections {
                    target: dialog.controller
                    function onInputChanged() {
                        if (field.text !== dialog.controller.input)
                            field.text = dialog.controller.input
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: Theme.field
                    border.color: field.activeFocus ? Theme.primary : Theme.cardBorder
                    FocusRing { shown: field.activeFocus; controlRadius: 8 }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: Theme.socialIcon("search")
                    font.family: Theme.iconFont
                    font.pixelSize: 18
                    color: Theme.textSecondary
                }
                ToolButton {
                    id: clearButton
                    objectName: "clearButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 2
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    focusPolicy: Qt.NoFocus
                    contentItem: Text {
                        textFormat: Text.PlainText
                        text: Theme.socialIcon("clear")
                        font.family: Theme.iconFont
                        font.pixelSize: 18
                        color: Theme.textSecondary
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle { radius: 6; color: clearButton.hovered ? Theme.hover : "transparent" }
                    ToolTip.visible: hovered
                    ToolTip.text: "清空"
                    onClicked: if (dialog.controller) dialog.controller.clearAll()
                }
            }

            PrimaryButton {
                id: searchButton
                objectName: "searchGo"
                text: "搜索"
                implicitHeight: 40
                implicitWidth: 84
                busy: dialog.controller ? dialog.controller.searching : false
                enabled: !busy
                onClicked: dialog.controller.requestSearch()
            }

            ToolButton {
                id: closeButton
                objectName: "closeButton"
                implicitWidth: 36
                implicitHeight: 36
                focusPolicy: Qt.NoFocus
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: Theme.socialIcon("close")
                    font.family: Theme.iconFont
                    font.pixelSize: 20
                    color: Theme.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle { radius: 6; color: closeButton.hovered ? Theme.hover : "transparent" }
                ToolTip.visible: hovered
                ToolTip.text: "关闭"
                onClicked: dialog.close()
            }
        }

        Row {
            spacing: 8
            Repeater {
                model: dialog.controller ? dialog.controller.scopeLabels : []
                delegate: ScopeChip {
                    required property int index
                    required property string modelData
                    objectName: "scope_" + modelData
                    text: modelData
                    selected: dialog.controller !== null && dialog.controller.scope === index
                    onClicked: dialog.controller.selectScope(index)
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider
        }

        Item {
            id: area
            objectName: "resultArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            readonly property int view: dialog.controller ? dialog.controller.view : GlobalSearchController.HintView

            Text {
                objectName: "errorHint"
                textFormat: Text.PlainText
                visible: area.view === GlobalSearchController.ErrorView
                anchors.centerIn: parent
                width: parent.width - 40
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: dialog.controller ? dialog.controller.error : ""
                color: Theme.errorText
                font.pixelSize: 14
            }
            BusyIndicator {
                objectName: "searchSpinner"
                visible: area.view === GlobalSearchController.SpinnerView
                running: visible
                anchors.centerIn: parent
            }
            Column {
                objectName: "idleHint"
                visible: area.view === GlobalSearchController.HintView
                anchors.centerIn: parent
                spacing: 6
                Text {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "输入关键词后回车搜索"
                    color: Theme.textSecondary
                    font.pixelSize: 14
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "可搜：用户 / 话题 / 动态"
                    color: Theme.textSecondary
                    font.pixelSize: 12
                }
            }
            Text {
                objectName: "emptyHint"
                textFormat: Text.PlainText
                visible: area.view === GlobalSearchController.EmptyView
                anchors.centerIn: parent
                width: parent.width - 40
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: dialog.controller ? dialog.controller.emptyText : ""
                color: Theme.textSecondary
                font.pixelSize: 14
            }
            ListView {
                id: list
                objectName: "resultList"
                visible: area.view === GlobalSearchController.ResultsView
                anchors.fill: parent
                clip: true
                reuseItems: true
                model: dialog.controller ? dialog.controller.results : null
                ScrollBar.vertical: ScrollBar {}
                section.property: "section"
                section.delegate: Text {
                    textFormat: Text.PlainText
                    required property string section
                    width: list.width
                    height: 30
                    verticalAlignment: Text.AlignBottom
                    bottomPadding: 4
                    leftPadding: 4
                    text: list.model ? (list.model as SearchResultModel).headerOf(section) : ""
                    color: Theme.textSecondary
                    font.pixelSize: 12
                    font.bold: true
                }
                delegate: SearchResultTile {
                    width: list.width
                    onClicked: dialog.controller.openAt(index)
                }
            }
        }
    }
}
