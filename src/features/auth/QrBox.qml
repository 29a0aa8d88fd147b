import QtQuick
import QtQuick.Controls
import Quorvel

// The 200 x 200 box: the code, or a panel for the attempt's state.
Item {
    id: box
    objectName: "qrBox"
    required property QrLoginController controller
    readonly property string s: controller.status
    readonly property bool showsCode: s === "LOADING" || s === "WAITING" || s === "SCANNED"
    readonly property bool renewable: s === "EXPIRED" || s === "REJECTED" || s === "FAILED"
    width: 200
    height: 200

    Rectangle {
        anchors.fill: parent
        visible: box.showsCode && box.controller.qrContent !== ""
        opacity: box.s === "SCANNED" ? 0.25 : 1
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
        active: !(box.s === "LOADING" || box.s === "WAITING")
        sourceComponent: Rectangle {
            id: panel
            objectName: "qrPanel"
            radius: 6
            color: Theme.qrPanel
            readonly property var look: ({
                "SCANNED": ["\ue325", "已扫码", "请在手机上点击「确认登录」", ""],
                "CONFIRMED": ["\ue86c", "登录成功", "正在进入…", ""],
                "EXPIRED": ["\uef6b", "二维码已过期", "二维码有效期 5 分钟", "刷新二维码"],
                "REJECTED": ["\ue5c9", "已取消登录", "你在手机上取消了本次登录", "重新获取"],
                "FAILED": ["\ue648", "二维码获取失败", "检查网络后重试", "重新获取"]
            })
            readonly property var entry: look[box.s] || ["", "", "", ""]
            MouseArea {
                anchors.fill: parent
                enabled: box.renewable
                onClicked: box.controller.renew()
            }
            Column {
                anchors.centerIn: parent
                spacing: 6
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: Theme.glyph(panel.entry[0]); font.family: Theme.iconFont; font.pixelSize: 34; color: Theme.textOnSurface }
                Text { objectName: "qrPanelTitle"; anchors.horizontalCenter: parent.horizontalCenter; text: panel.entry[1]; color: Theme.textOnSurface; font.pixelSize: 15; font.bold: true }
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: panel.entry[2]; color: Theme.textSecondary; font.pixelSize: 12 }
                PrimaryButton {
                    objectName: "qrPanelButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: panel.entry[3] !== ""
                    height: 30
                    radius: 15
                    fontSize: 12
                    glyph: "\ue5d5"
                    text: panel.entry[3]
                    onClicked: box.controller.renew()
                }
            }
        }
    }
}
