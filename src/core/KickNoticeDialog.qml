import QtQuick
import Quorvel

// The forced-logout notice: a barrier over the whole window that blocks all input below it, and a card
// with the reason's title, the message and "重新登录", which only removes the notice.
Item {
    id: notice
    objectName: "kickNotice"
    anchors.fill: parent
    visible: SessionKickHandler.noticeVisible
    Component.onCompleted: SessionKickHandler.setOverlayMounted(true)
    Component.onDestruction: SessionKickHandler.setOverlayMounted(false)

    Rectangle {
        anchors.fill: parent
        color: Theme.scrim
        opacity: 0.62
    }
    // Swallows every click, wheel and hover; a tap on the barrier does not close the notice.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: function (wheel) { wheel.accepted = true }
    }

    // The card (and its button's types) loads while the notice shows: hidden, it would only cost start-up time.
    Loader {
        anchors.fill: parent
        active: notice.visible
        source: "KickNoticeCard.qml"
    }
}
