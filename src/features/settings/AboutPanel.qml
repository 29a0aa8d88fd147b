import QtQuick
import QtQuick.Layouts
import Quorvel

// The version, and the one maintenance action: clearing the local chat cache.
Rectangle {
    id: panel
    objectName: "aboutPanel"
    property AboutPanelState state_: AboutPanelState {}
    color: Theme.surface
    radius: 12
    implicitHeight: column.implicitHeight + 40

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        Text { textFormat: Text.PlainText; text: "关于"; color: Theme.textOnSurface; font.pixelSize: 18; font.bold: true }
        RowLayout {
            spacing: 0
            Text { textFormat: Text.PlainText; text: "版本"; color: Theme.textSecondary; font.pixelSize: 14; Layout.preferredWidth: 64 }
            // Selectable, with the copy menu of every selectable text.
            LinkText {
                objectName: "versionText"
                Layout.fillWidth: true
                text: panel.state_.versionText
                color: Theme.textOnSurface
                font.pixelSize: 14
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
        Text { textFormat: Text.PlainText; text: "维护"; color: Theme.textOnSurface; font.pixelSize: 15; font.bold: true }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "清除聊天缓存只删除本机的聊天记录副本（重新打开会从服务器拉取），不会退出登录、不影响其它设置。"
            color: Theme.textSecondary
            font.pixelSize: 13
        }
        SecondaryButton {
            objectName: "clearCacheButton"
            Layout.preferredHeight: 36
            fontSize: 14
            iconName: "clean"
            text: "清除聊天缓存"
            busy: panel.state_.clearing
            enabled: !panel.state_.clearing
            onClicked: panel.state_.clearCache()
        }
    }
}
