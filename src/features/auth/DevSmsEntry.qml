import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// Development builds only: sign-in by phone number and text-message code, behind a collapsed entry.
Item {
    id: entry
    objectName: "devSmsEntryBody"
    property bool open: false
    readonly property LoginController form: AuthControllers.smsLogin()
    implicitHeight: open ? card.implicitHeight : opener.implicitHeight

    SecondaryButton {
        id: opener
        objectName: "devSmsOpen"
        visible: !entry.open
        anchors.horizontalCenter: parent.horizontalCenter
        flat: true
        tint: Theme.dev
        text: "使用手机号登录（仅开发环境）"
        onClicked: entry.open = true
    }

    Rectangle {
        id: card
        objectName: "smsForm"
        visible: entry.open
        width: parent.width
        implicitHeight: fields.implicitHeight + 36
        radius: 12
        color: Theme.surface
        border.color: Theme.devBorder
        border.width: 1

        ColumnLayout {
            id: fields
            anchors.fill: parent
            anchors.margins: 18
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                Text { textFormat: Text.PlainText; text: "手机号登录（开发兜底）"; color: Theme.devTitle; font.pixelSize: 15; font.bold: true; font.styleName: Theme.firstScreenBoldStyle; Layout.fillWidth: true }
                IconButton {
                    objectName: "devSmsClose"
                    iconName: "close"
                    iconSize: 18
                    tip: "关闭"
                    onClicked: entry.open = false
                }
            }
            Text { textFormat: Text.PlainText; text: "手机号"; color: Theme.textSecondary; font.pixelSize: 12 }
            TextField {
                id: phoneField
                objectName: "phoneField"
                color: Theme.textOnSurface
                placeholderTextColor: Theme.textSecondary
                background: FieldFrame { focused: phoneField.activeFocus }
                Layout.fillWidth: true
                placeholderText: "请输入手机号"
                text: entry.form.phone
                maximumLength: 11
                inputMethodHints: Qt.ImhDialableCharactersOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                onTextEdited: entry.form.phone = text
            }
            Text { textFormat: Text.PlainText; text: "验证码"; color: Theme.textSecondary; font.pixelSize: 12 }
            RowLayout {
                Layout.fillWidth: true
                TextField {
                    id: codeField
                    objectName: "codeField"
                    color: Theme.textOnSurface
                    placeholderTextColor: Theme.textSecondary
                    background: FieldFrame { focused: codeField.activeFocus }
                    Layout.fillWidth: true
                    placeholderText: "请输入短信验证码"
                    text: entry.form.code
                    maximumLength: 6
                    validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                    onTextEdited: entry.form.code = text
                    Keys.onReturnPressed: if (entry.form.canLogin) entry.form.login()
                    Keys.onEnterPressed: if (entry.form.canLogin) entry.form.login()
                }
                SecondaryButton {
                    objectName: "sendCodeButton"
                    flat: true
                    enabled: entry.form.canSendCode
                    text: entry.form.countdown >= 1 ? entry.form.countdown + "s 后重发"
                        : (entry.form.sending ? "发送中…" : "获取验证码")
                    onClicked: entry.form.sendCode()
                }
            }
            CheckBox {
                id: agreeBox
                objectName: "agreeBox"
                text: "我已阅读并同意用户协议与隐私政策"
                checked: entry.form.agreed
                onToggled: entry.form.agreed = checked
                contentItem: Text {
                    textFormat: Text.PlainText
                    leftPadding: agreeBox.indicator.width + agreeBox.spacing
                    text: agreeBox.text
                    color: Theme.textSecondary
                    font.pixelSize: 12
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Text {
                objectName: "smsError"
                textFormat: Text.PlainText
                visible: entry.form.errorText !== ""
                text: entry.form.errorText
                color: Theme.errorText
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            PrimaryButton {
                objectName: "smsLoginButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 42
                enabled: entry.form.canLogin
                busy: entry.form.loading
                text: "登录"
                onClicked: entry.form.login()
            }
        }
    }
}
