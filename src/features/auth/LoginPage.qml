import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The sign-in route: a QR code that the phone app scans and confirms.
Item {
    id: page
    objectName: "loginPage"
    // Handed by the root view, as every page is handed its controller.
    required property QrLoginController controller

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 64)
        clip: true
        ScrollBar.vertical: ScrollBar { policy: size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }

        ColumnLayout {
            id: column
            width: 420
            // Whole pixels: the QR code must not sit between two.
            x: Math.round((parent.width - width) / 2)
            y: Math.round(Math.max(32, (page.height - implicitHeight) / 2))
            spacing: 14

            Image {
                objectName: "signInLogo"
                Layout.alignment: Qt.AlignHCenter
                source: "image://assets/images/logo.png"
                sourceSize.width: 64
                sourceSize.height: 64
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 2
                Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "Quorvel"; color: Theme.textOnSurface; font.pixelSize: 26; font.bold: true; font.styleName: Theme.firstScreenBoldStyle }
                Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "PC 端"; color: Theme.textSecondary; font.pixelSize: 14 }
            }

            Rectangle {
                objectName: "qrCard"
                Layout.fillWidth: true
                implicitHeight: card.implicitHeight + 48
                radius: 16
                color: Theme.surface
                border.color: Theme.divider
                border.width: 1

                ColumnLayout {
                    id: card
                    anchors.fill: parent
                    anchors.margins: 24
                    spacing: 12

                    Text { textFormat: Text.PlainText; Layout.alignment: Qt.AlignHCenter; text: "扫码登录"; color: Theme.textOnSurface; font.pixelSize: 20; font.bold: true; font.styleName: Theme.firstScreenBoldStyle }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: "请打开「Quorvel」App，点击首页的「扫一扫」扫描下方二维码"
                        color: Theme.textSecondary
                        font.pixelSize: 13
                    }

                    QrBox {
                        Layout.alignment: Qt.AlignHCenter
                        controller: page.controller
                    }

                    // The status line.
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: 28
                        readonly property int s: page.controller.status
                        Text {
                            objectName: "qrStatusLine"
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            visible: text !== ""
                            color: Theme.textSecondary
                            font.pixelSize: 13
                            text: QrLoginDisplay.statusLine(parent.s, page.controller.remainText)
                        }
                        // Built where the state allows a new code, and its types load then.
                        Loader {
                            anchors.centerIn: parent
                            active: QrLoginDisplay.canRenew(parent.s)
                            Component.onCompleted: setSource("QrRenewButton.qml", { controller: page.controller })
                        }
                    }

                    // The error block, built while there is an error.
                    Loader {
                        Layout.fillWidth: true
                        active: page.controller.errorText !== ""
                        visible: active
                        sourceComponent: ColumnLayout {
                            objectName: "qrError"
                            spacing: 4
                            RowLayout {
                                Layout.alignment: Qt.AlignHCenter
                                spacing: 6
                                Text { textFormat: Text.PlainText; text: Theme.icon("error"); font.family: Theme.iconFont; font.pixelSize: 16; color: Theme.errorText }
                                Text {
                                    objectName: "qrErrorText"
                                    textFormat: Text.PlainText
                                    text: page.controller.errorText
                                    color: Theme.errorText
                                    font.pixelSize: 13
                                    wrapMode: Text.Wrap
                                    Layout.maximumWidth: 330
                                }
                            }
                            TextEdit {
                                objectName: "qrDiagnostic"
                                textFormat: TextEdit.PlainText
                                Layout.fillWidth: true
                                visible: page.controller.diagnostic !== ""
                                text: "诊断：" + page.controller.diagnostic
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.Wrap
                                color: Theme.textSecondary
                                font.pixelSize: 11
                                horizontalAlignment: TextEdit.AlignHCenter
                            }
                        }
                    }

                    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }

                    // The agreement line.
                    Row {
                        Layout.alignment: Qt.AlignHCenter
                        spacing: 0
                        Text { textFormat: Text.PlainText; text: "登录即代表你已阅读并同意"; color: Theme.textSecondary; font.pixelSize: 12 }
                        Text {
                            objectName: "userAgreementLink"
                            textFormat: Text.PlainText
                            text: "《用户协议》"; color: Theme.primary; font.pixelSize: 12
                            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: LinkSupport.openQuietly(AppEnv.userAgreementUrl) }
                        }
                        Text { textFormat: Text.PlainText; text: "和"; color: Theme.textSecondary; font.pixelSize: 12 }
                        Text {
                            objectName: "privacyPolicyLink"
                            textFormat: Text.PlainText
                            text: "《隐私政策》"; color: Theme.primary; font.pixelSize: 12
                            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: LinkSupport.openQuietly(AppEnv.privacyPolicyUrl) }
                        }
                    }
                }
            }

            Loader {
                objectName: "devSmsEntry"
                Layout.fillWidth: true
                active: AppEnv.isDev
                visible: active
                // By address: a release build never loads the entry's types.
                source: "DevSmsEntry.qml"
            }

            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                text: "PC 端仅支持扫码登录（不提供注册）"
                color: Theme.textSecondary
                font.pixelSize: 12
            }
        }
    }
}
