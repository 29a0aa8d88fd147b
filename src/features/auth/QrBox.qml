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

    // The panel of a state other than the code; built when one shows, and its types load then.
    Loader {
        anchors.fill: parent
        active: QrLoginDisplay.panelShown(box.s)
        Component.onCompleted: setSource("QrStatePanel.qml", { controller: box.controller })
    }
}
