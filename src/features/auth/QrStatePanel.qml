import QtQuick
import Quorvel

// The QR box's panel for a state other than the code: the state's icon, title and hint, and the action
// that asks for a new code where the state allows one (a click anywhere on the panel does the same).
Rectangle {
    id: panel
    objectName: "qrPanel"
    required property QrLoginController controller
    readonly property int s: controller.status
    readonly property bool renewable: QrLoginDisplay.canRenew(s)
    readonly property qrPanelLook look: QrLoginDisplay.panel(s)
    radius: 6
    color: Theme.qrPanel
    MouseArea {
        anchors.fill: parent
        enabled: panel.renewable
        onClicked: panel.controller.renew()
    }
    Column {
        anchors.centerIn: parent
        spacing: 6
        Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: Theme.icon(panel.look.icon); font.family: Theme.iconFont; font.pixelSize: 34; color: Theme.textOnSurface }
        Text { textFormat: Text.PlainText; objectName: "qrPanelTitle"; anchors.horizontalCenter: parent.horizontalCenter; text: panel.look.title; color: Theme.textOnSurface; font.pixelSize: 15; font.bold: true; font.styleName: Theme.firstScreenBoldStyle }
        Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: panel.look.hint; color: Theme.textSecondary; font.pixelSize: 12 }
        PrimaryButton {
            objectName: "qrPanelButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: panel.look.action !== ""
            height: 30
            fontSize: 12
            iconName: "refresh"
            text: panel.look.action
            onClicked: panel.controller.renew()
        }
    }
}
