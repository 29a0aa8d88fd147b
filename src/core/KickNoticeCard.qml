import QtQuick
import Quorvel

// The forced-logout notice's card: the reason's title, the message and "重新登录", which only removes the
// notice. Built by the notice while it shows.
Item {
    Rectangle {
        id: card
        objectName: "kickNoticeCard"
        anchors.centerIn: parent
        width: Math.min(380, parent.width - 48)
        height: content.implicitHeight + 48
        radius: 12
        color: Theme.noticeCard
        border.color: Theme.cardBorder
        opacity: 0

        NumberAnimation {
            id: fadeIn
            target: card
            property: "opacity"
            from: 0
            to: 1
            duration: 160
            easing.type: Easing.OutQuad
        }
        Component.onCompleted: fadeIn.restart()

        Column {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 24
            spacing: 14

            Row {
                spacing: 10
                Rectangle {
                    width: 32
                    height: 32
                    radius: 16
                    color: Theme.warning
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: Theme.icon("logout")
                        font.family: Theme.iconFont
                        font.pixelSize: 18
                        color: Theme.textOnWarning
                    }
                }
                Text {
                    objectName: "kickNoticeTitle"
                    textFormat: Text.PlainText
                    text: SessionKickHandler.noticeTitle
                    color: Theme.textOnSurface
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Text {
                objectName: "kickNoticeMessage"
                textFormat: Text.PlainText
                width: parent.width
                text: SessionKickHandler.noticeMessage
                color: Theme.textOnSurface
                opacity: 0.85
                font.pointSize: 10.125 // 13.5 px at 96 dpi (pixel sizes are whole numbers)
                lineHeight: 1.55
                wrapMode: Text.Wrap
            }
            PrimaryButton {
                id: kickButton
                objectName: "kickNoticeButton"
                width: parent.width
                height: 42
                text: "重新登录"
                // The keyboard stays on the notice as the mouse does: Tab does not leave it.
                KeyNavigation.tab: kickButton
                KeyNavigation.backtab: kickButton
                Component.onCompleted: forceActiveFocus(Qt.TabFocusReason)
                onClicked: SessionKickHandler.dismissNotice()
            }
        }
    }
}
