import QtQuick
import QtQuick.Layouts
import Quorvel

// One friend request: avatar, the other party's name, what it is, and the answers or its state.
Item {
    id: tile
    required property string requestKey
    required property string name
    required property string avatar
    required property bool incoming
    required property string subtitle
    required property bool subtitlePending
    required property bool canAnswer
    required property string statusLabel
    required property bool processing
    signal accepted()
    signal ignored()
    objectName: "requestTile_" + name
    height: 62

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        spacing: 12
        Avatar {
            size: 36
            source: tile.avatar
            backdrop: Theme.surface
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: tile.name
                elide: Text.ElideRight
                font.pixelSize: 14
                color: Theme.textOnSurface
            }
            Text {
                objectName: "requestSubtitle"
                textFormat: Text.PlainText
                text: tile.subtitle
                font.pixelSize: 12
                color: tile.subtitlePending ? Theme.vip : Theme.textSecondary
            }
        }
        PrimaryButton {
            objectName: "requestAccept"
            visible: tile.canAnswer
            text: "同意"
            fontSize: 13
            implicitHeight: 32
            busy: tile.processing
            enabled: !tile.processing
            onClicked: tile.accepted()
        }
        SecondaryButton {
            objectName: "requestIgnore"
            visible: tile.canAnswer
            text: "忽略"
            implicitHeight: 32
            tint: Theme.textSecondary
            enabled: !tile.processing
            onClicked: tile.ignored()
        }
        Text {
            objectName: "requestStatus"
            textFormat: Text.PlainText
            visible: tile.incoming && !tile.canAnswer
            text: tile.statusLabel
            font.pixelSize: 12
            color: Theme.textSecondary
        }
    }
}
