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
        radius: 12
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
                background: FieldFrame { focused: field.activeFocus }
                Text {
                    textFormat: Text.PlainText
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: Theme.icon("search")
                    font.family: Theme.iconFont
                    font.pixelSize: 18
                    color: Theme.textSecondary
                }
                IconButton {
                    objectName: "clearButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    diameter: 32
                    iconSize: 18
                    focusPolicy: Qt.NoFocus
                    iconName: "clear"
                    tip: "清空"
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

            IconButton {
                objectName: "closeButton"
                focusPolicy: Qt.NoFocus
                iconName: "close"
                tip: "关闭"
                onClicked: dialog.close()
            }
        }

        Row {
            spacing: 8
            Repeater {
                model: dialog.controller ? dialog.controller.scopeLabels : []
                delegate: Chip {
                    required property int index
                    required property string modelData
                    objectName: "scope_" + modelData
                    text: modelData
                    checked: dialog.controller !== null && dialog.controller.scope === index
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

            EmptyState {
                objectName: "errorHint"
                visible: area.view === GlobalSearchController.ErrorView
                anchors.centerIn: parent
                failure: dialog.controller ? dialog.controller.error : ""
                what: "搜索失败"
                onAction: dialog.controller.requestSearch()
            }
            ListSpinner {
                objectName: "searchSpinner"
                visible: area.view === GlobalSearchController.SpinnerView
                anchors.centerIn: parent
            }
            EmptyState {
                objectName: "idleHint"
                visible: area.view === GlobalSearchController.HintView
                anchors.centerIn: parent
                iconName: "search"
                text: "输入关键词后回车搜索\n可搜：用户 / 话题 / 动态"
            }
            EmptyState {
                objectName: "emptyHint"
                visible: area.view === GlobalSearchController.EmptyView
                anchors.centerIn: parent
                iconName: "search"
                text: dialog.controller ? dialog.controller.emptyText : ""
            }
            ListView {
                currentIndex: -1 // no current row, so no highlight glides after one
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
