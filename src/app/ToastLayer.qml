import QtQuick
import Quorvel

// The overlay layer above every route and dialog: the forced-logout notice, and the current toast above it.
Item {
    id: overlayLayer
    objectName: "toastLayer"
    Component.onCompleted: ToastHost.setMounted(true)
    Component.onDestruction: ToastHost.setMounted(false)
    // The layer fills the window above every dialog, but takes no pointer input of its own: above a modal
    // dialog, a window-wide item under the pointer makes the dialog swallow the wheel meant for its lists.
    containmentMask: Item {}

    KickNoticeDialog {}

    // The toast is built while one shows.
    Loader {
        anchors.fill: parent
        active: ToastHost.hasToast
        // Only shown: the wheel and clicks go to what is under it.
        enabled: false
        sourceComponent: Item {
            Rectangle {
                id: toast
                objectName: "toast"
                property int serial: ToastHost.serial
                property real slide: 0
                opacity: 0
                anchors.horizontalCenter: parent.horizontalCenter
                y: parent.height * 0.12 + slide
                width: Math.min(row.implicitWidth + 32, parent.width - 48)
                height: row.implicitHeight + 20
                radius: 10
                color: Theme.tooltip
                border.color: ToastHost.color
                border.width: 1
                onSerialChanged: enter.restart()
                Component.onCompleted: enter.restart()

                ParallelAnimation {
                    id: enter
                    NumberAnimation { target: toast; property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutQuad }
                    NumberAnimation { target: toast; property: "slide"; from: toast.height * 0.12; to: 0; duration: 180; easing.type: Easing.OutCubic }
                }

                Row {
                    id: row
                    anchors.centerIn: parent
                    spacing: 8
                    Text {
                        textFormat: Text.PlainText
                        text: Theme.icon(ToastHost.icon)
                        font.family: Theme.iconFont
                        font.pixelSize: 20
                        color: ToastHost.color
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "toastMessage"
                        textFormat: Text.PlainText
                        text: ToastHost.message
                        color: Theme.textOnSurface
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                        width: Math.min(implicitWidth, overlayLayer.width - 120)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
}
