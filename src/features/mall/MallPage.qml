import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The points mall, a page of its own over the shell: title bar with the back action, search bar, category
// sidebar and product grid. Each opening has a new controller; closing the page removes it.
Rectangle {
    id: page
    objectName: "mallPage"
    // Handed by whoever opens the page.
    required property MallController controller
    signal back()

    color: Theme.background
    focus: true
    Keys.onEscapePressed: page.back()
    // While it shows, the shell's keys leave the tab under it alone.
    Component.onCompleted: ShellLayers.raise(page)
    Component.onDestruction: ShellLayers.lower(page)

    function openDetail(row) {
        page.controller.pickRow(row)
        detailSheet.open()
    }

    // A page over the shell: its empty parts take the press, the wheel and the hover, so nothing of the
    // tab under it (the mine page's rows, the rail) reacts to them; a press takes the keyboard back to the page.
    MouseArea {
        objectName: "mallBackdrop"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onPressed: page.forceActiveFocus()
        onWheel: (wheel) => wheel.accepted = true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "mallTitleBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            color: Theme.surface
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 16
                spacing: 6
                IconButton {
                    objectName: "mallBack"
                    iconName: "back"
                    iconSize: 22
                    tint: Theme.textOnSurface
                    tip: "返回"
                    onClicked: page.back()
                }
                Text {
                    textFormat: Text.PlainText
                    text: "积分商城"
                    color: Theme.textOnSurface
                    font.pixelSize: 17
                    font.bold: true
                    Layout.fillWidth: true
                }
            }
        }

        RowLayout {
            objectName: "mallSearchBar"
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 10
            TextField {
                id: searchField
                objectName: "mallSearchField"
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                leftPadding: 34
                placeholderText: "搜索商品（回车搜索）"
                // Filled once: "重置" clears the search but not what the field shows.
                Component.onCompleted: text = page.controller.keyword
                onAccepted: page.controller.searchFor(text)
                color: Theme.textOnSurface
                placeholderTextColor: Theme.textSecondary
                background: FieldFrame { focused: searchField.activeFocus }
                Text {
                    textFormat: Text.PlainText
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: Theme.icon("search")
                    font.family: Theme.iconFont
                    font.pixelSize: 18
                    color: Theme.textSecondary
                }
            }
            SecondaryButton {
                objectName: "mallReset"
                text: "重置"
                tint: Theme.textSecondary
                Layout.preferredHeight: 36
                onClicked: page.controller.searchFor("")
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            ListView {
                currentIndex: -1 // no current row, so no highlight glides after one
                id: sidebar
                objectName: "categorySidebar"
                Layout.preferredWidth: 116
                Layout.fillHeight: true
                clip: true
                reuseItems: true
                model: page.controller.categories
                header: Item {
                    width: sidebar.width
                    height: page.controller.categoriesLoading && sidebar.count <= 1 ? 36 : 0
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: parent.height > 0
                        running: visible
                        width: 24
                        height: 24
                    }
                }
                delegate: SideTab {
                    id: entry
                    required property string categoryKey
                    required label
                    required selected
                    objectName: "category_" + entry.label
                    width: sidebar.width
                    onClicked: page.controller.selectCategoryByKey(entry.categoryKey)
                }
            }
            Rectangle {
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                color: Theme.divider
            }

            Item {
                id: gridArea
                Layout.fillWidth: true
                Layout.fillHeight: true

                BusyIndicator {
                    anchors.centerIn: parent
                    visible: page.controller.loading && page.controller.productCount === 0
                    running: visible
                }
                // A failed page is no empty category: the failure, and a retry.
                EmptyState {
                    objectName: "gridEmpty"
                    anchors.centerIn: parent
                    visible: !page.controller.loading && page.controller.productCount === 0
                    iconName: page.controller.error !== "" ? "cloudOff" : "bag"
                    text: page.controller.error !== "" ? page.controller.error : "该分类下暂无商品"
                    actionText: page.controller.error !== "" ? "重试" : ""
                    onAction: page.controller.reload()
                }

                GridView {
                    currentIndex: -1 // no current row, so no highlight glides after one
                    id: grid
                    objectName: "productGrid"
                    // Cards at most 240 wide, 12 apart, width : height = 0.72.
                    readonly property int columns: Math.max(1, Math.ceil((width - 12) / (240 + 12)))
                    anchors.fill: parent
                    anchors.margins: 12
                    visible: page.controller.productCount > 0
                    clip: true
                    reuseItems: true
                    cellWidth: Math.floor(width / columns)
                    cellHeight: Math.floor((cellWidth - 12) / 0.72) + 12
                    model: page.controller.products
                    delegate: Item {
                        id: cell
                        required property int index
                        required property string name
                        required property string priceText
                        required property string image
                        width: grid.cellWidth
                        height: grid.cellHeight
                        MallProductCard {
                            x: 0
                            y: 0
                            width: grid.cellWidth - 12
                            height: grid.cellHeight - 12
                            index: cell.index
                            name: cell.name
                            priceText: cell.priceText
                            image: cell.image
                            onOpen: (row) => page.openDetail(row)
                        }
                    }
                    footer: Item {
                        width: grid.width
                        height: page.controller.hasMore ? 56 : 0
                        SecondaryButton {
                            objectName: "loadMoreButton"
                            anchors.centerIn: parent
                            visible: page.controller.hasMore
                            flat: true
                            text: page.controller.loadingMore ? "加载中…" : "加载更多"
                            enabled: !page.controller.loadingMore
                            onClicked: page.controller.loadMore()
                        }
                    }
                }
            }
        }
    }

    MallDetailSheet {
        id: detailSheet
        parent: page
        controller: page.controller
        onOrdered: payDialog.open()
    }
    OrderPayDialog {
        id: payDialog
        parent: page
        controller: page.controller
    }
}
