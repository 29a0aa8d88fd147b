import QtQuick
import Quorvel

// "刷新二维码" below the QR box, shown while the attempt's state allows a new code.
SecondaryButton {
    objectName: "qrRefreshLine"
    required property QrLoginController controller
    flat: true
    iconName: "refresh"
    text: "刷新二维码"
    onClicked: controller.renew()
}
