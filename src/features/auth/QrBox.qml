import QtQuick
import QtQuick.Controls
import Quorvel

// The 200 x 200 box: the code, or a panel for the attempt's state.
Item {
    id: box
    objectName: "qrBox"
    required property QrLoginController controller
    readonly property int s: controller.status
    readonly property bool showsCode: QrLoginDisplay.codeShown(s)
    readonly property bool renewable: QrLoginDisplay.canRenew(s)
    width: 200
    height: 200

    Rectangle {
        anchors.fill: parent
        visible: box.showsCode && box.controller.qrContent !== ""
        opacity: QrLoginDisplay.codeDimmed(box.s) ? 0.25 : 1
        color: Theme.qrPaper
        radius: 6
        QrCodeView {
            objectName: "qrCode"
            anchors.centerIn: parent
            side: 184
            text: box.controller.qrContent
        }
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: box.showsCode && box.controller.qrContent === ""
        running: visible
        palette.dark: Theme.primary
    }

    // The panel of a state other than the code; built when one shows.
    Loader {
        anchors.fill: parent
        active: QrLoginDisplay.panelShown(box.s)
        sourceComponent: Rectangle {
            id: panel
            objectName: "qrPanel"
            radius: 6
            color: Theme.qrPanel
            readonly property qrPanelLook look: QrLoginDisplay.panel(box.s)
            MouseArea {
                anchors.fill: parent
                enabled: box.renewable
                onClicked: box.controller.renew()
            }
            Column {
                anchors.centerIn: parent
                spacing: 6
                Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: Theme.icon(panel.look.icon); font.family: Theme.iconFont; font.pixelSize: 34; color: Theme.textOnSurface }
                Text { textFormat: Text.PlainText; objectName: "qrPanelTitle"; anchors.horizontalCenter: parent.horizontalCenter; text: panel.look.title; color: Theme.textOnSurface; font.pixelSize: 15; font.bold: true }
                Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: panel.look.hint; color: Theme.textSecondary; font.pixelSize: 12 }
                PrimaryButton {
                    objectName: "qrPanelButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: panel.look.action !== ""
                    height: 30
                    fontSize: 12
                    iconName: "refresh"
                    text: panel.look.action
                    onClicked: box.controller.renew()
                }
            }
        }
    }
}
