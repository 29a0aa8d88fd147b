import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// The mine tab: the profile card with its editors, the mall, logout and the version on the left; the own
// posts in three lists on the right. The mall opens as a page of its own over the whole window.
Item {
    id: page
    objectName: "minePage"
    property list<string> labels
    required property MineController controller

    function openMall() {
        mallHost.active = true
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Flickable {
            id: card
            objectName: "profileCard"
            Layout.preferredWidth: 300
            Layout.fillHeight: true
            contentHeight: cardColumn.implicitHeight + 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: cardColumn
                x: 20
                y: 20
                width: card.width - 40
                spacing: 10

                RowLayout {
                    spacing: 12
                    Avatar {
                        objectName: "mineAvatar"
                        size: 56
                        source: page.controller.avatar
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Text {
                                objectName: "mineName"
                                textFormat: Text.PlainText
                                Layout.maximumWidth: 150
                                text: page.controller.displayName
                                color: Theme.textOnSurface
                                font.pixelSize: 18
                                font.bold: true
                                elide: Text.ElideRight
                            }
                            IconButton {
                                objectName: "editNickname"
                                iconName: "edit"
                                iconSize: 16
                                diameter: 28
                                tip: "修改昵称"
                                onClicked: {
                                    page.controller.prepareEditNickname()
                                    nicknameEditor.open()
                                }
                            }
                        }
                        TextEdit {
                            objectName: "mineId"
                            textFormat: TextEdit.PlainText
                            text: page.controller.idText
                            readOnly: true
                            selectByMouse: true
                            color: Theme.textSecondary
                            font.pixelSize: 13
                        }
                    }
                }

                RowLayout {
                    objectName: "minePhone"
                    visible: page.controller.maskedPhone !== ""
                    spacing: 8
                    Text {
                        textFormat: Text.PlainText
                        text: Theme.icon("phone")
                        font.family: Theme.iconFont
                        font.pixelSize: 16
                        color: Theme.textSecondary
                    }
                    TextEdit {
                        textFormat: TextEdit.PlainText
                        text: page.controller.maskedPhone
                        readOnly: true
                        selectByMouse: true
                        color: Theme.textOnSurface
                        font.pixelSize: 14
                    }
                }
                RowLayout {
                    spacing: 8
                    Text {
                        textFormat: Text.PlainText
                        text: Theme.icon("shield")
                        font.family: Theme.iconFont
                        font.pixelSize: 16
                        color: Theme.textSecondary
                    }
                    Text {
                        objectName: "mineAuth"
                        textFormat: Text.PlainText
                        text: page.controller.authText
                        color: Theme.textOnSurface
                        font.pixelSize: 14
                    }
                }

                MineInfoRow {
                    objectName: "rowGender"
                    Layout.fillWidth: true
                    iconName: "wc"
                    caption: "性别"
                    value: page.controller.sexText
                    unset: value === "未设置" || !page.controller.sexKnown
                    onClicked: genderEditor.openWith(page.controller.currentSex)
                }
                MineInfoRow {
                    objectName: "rowBirthday"
                    Layout.fillWidth: true
                    iconName: "cake"
                    caption: "生日"
                    value: page.controller.birthdayText
                    unset: value === "未设置" || !page.controller.birthdayKnown
                    onClicked: {
                        page.controller.prepareEditBirthday()
                        birthdayEditor.open()
                    }
                }
                MineInfoRow {
                    objectName: "rowSlogan"
                    Layout.fillWidth: true
                    iconName: "quote"
                    caption: "个性签名"
                    value: page.controller.sloganText
                    unset: value === "未设置" || !page.controller.sloganKnown
                    onClicked: {
                        page.controller.prepareEditSlogan()
                        sloganEditor.open()
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    Layout.bottomMargin: 6
                    Layout.preferredHeight: 1
                    color: Theme.divider
                }
                MineMenuRow {
                    objectName: "menuMall"
                    Layout.fillWidth: true
                    iconName: "shop"
                    caption: "商城"
                    onClicked: page.openMall()
                }
                MineMenuRow {
                    objectName: "menuLogout"
                    Layout.fillWidth: true
                    iconName: "logout"
                    caption: "退出登录"
                    tint: Theme.errorText
                    onClicked: logoutConfirm.open()
                }
                MineMenuRow {
                    objectName: "menuVersion"
                    Layout.fillWidth: true
                    iconName: "info"
                    caption: page.controller.versionText
                    tint: Theme.textSecondary
                    enabled: false
                }
            }
        }

        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: Theme.divider
        }

        MinePostsPanel {
            Layout.fillWidth: true
            Layout.fillHeight: true
            controller: page.controller
        }
    }

    // ---- editors

    Connections {
        target: page.controller
        function onSaved(editor, ok) {
            if (!ok)
                return
            if (editor === "nickname") nicknameEditor.close()
            else if (editor === "slogan") sloganEditor.close()
            else if (editor === "birthday") birthdayEditor.close()
            else if (editor === "gender") genderEditor.close()
        }
    }

    MineEditorDialog {
        id: nicknameEditor
        objectName: "nicknameEditor"
        parent: Overlay.overlay
        title: "修改昵称"
        saving: page.controller.saving
        onSaveRequested: page.controller.save("nickname")
        onOpened: nicknameField.forceActiveFocus()
        ColumnLayout {
            spacing: 8
            TextField {
                id: nicknameField
                objectName: "nicknameField"
                Layout.preferredWidth: 320
                placeholderText: "请输入昵称（最多 8 字）"
                text: page.controller.nicknameInput
                onTextEdited: page.controller.editNickname(text)
                onAccepted: page.controller.save("nickname")
                background: FieldFrame { focused: nicknameField.activeFocus }
            }
            RowLayout {
                Layout.preferredWidth: 320
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: "按字符数计（1 个 emoji 也算 1 个）"
                    color: Theme.textSecondary
                    font.pixelSize: 12
                }
                Text {
                    objectName: "nicknameCounter"
                    textFormat: Text.PlainText
                    text: page.controller.nicknameCount + "/8"
                    color: page.controller.nicknameCount > 8 ? Theme.errorText : Theme.textSecondary
                    font.pixelSize: 12
                }
            }
        }
    }

    MineEditorDialog {
        id: sloganEditor
        objectName: "sloganEditor"
        parent: Overlay.overlay
        title: "修改个性签名"
        saving: page.controller.saving
        onSaveRequested: page.controller.save("slogan")
        onOpened: sloganField.forceActiveFocus()
        ColumnLayout {
            spacing: 8
            TextArea {
                id: sloganField
                objectName: "sloganField"
                textFormat: TextEdit.PlainText
                Layout.preferredWidth: 320
                Layout.preferredHeight: 78
                placeholderText: "介绍一下自己（最多 32 字）"
                wrapMode: TextArea.Wrap
                text: page.controller.sloganInput
                onTextChanged: if (text !== page.controller.sloganInput) page.controller.editSlogan(text)
                // Tab moves on to the buttons, as in a one-line field; it is no character of a signature.
                Keys.onTabPressed: sloganField.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                Keys.onBacktabPressed: sloganField.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                background: FieldFrame { focused: sloganField.activeFocus }
            }
            Text {
                objectName: "sloganCounter"
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignRight
                text: page.controller.sloganCount + "/32"
                color: page.controller.sloganCount > 32 ? Theme.errorText : Theme.textSecondary
                font.pixelSize: 12
            }
        }
    }

    MineEditorDialog {
        id: birthdayEditor
        objectName: "birthdayEditor"
        parent: Overlay.overlay
        title: "修改生日"
        saving: page.controller.saving
        onSaveRequested: page.controller.save("birthday")
        onOpened: birthdayField.forceActiveFocus()
        ColumnLayout {
            spacing: 8
            TextField {
                id: birthdayField
                objectName: "birthdayField"
                Layout.preferredWidth: 300
                placeholderText: "如 08-06（只填月-日）"
                text: page.controller.birthdayInput
                onTextEdited: page.controller.birthdayInput = text
                onAccepted: page.controller.save("birthday")
                background: FieldFrame { focused: birthdayField.activeFocus }
            }
            Text {
                textFormat: Text.PlainText
                text: "不填年份（与手机端一致，用于星座等展示）"
                color: Theme.textSecondary
                font.pixelSize: 12
            }
        }
    }

    MineEditorDialog {
        id: genderEditor
        objectName: "genderEditor"
        parent: Overlay.overlay
        title: "修改性别"
        saving: page.controller.saving
        property string pick: "0"
        function openWith(code) {
            pick = code
            open()
        }
        onSaveRequested: page.controller.save("gender", pick)
        Row {
            width: 260
            spacing: 10
            Repeater {
                model: page.controller.genderChoices
                delegate: Chip {
                    id: genderChip
                    required property var modelData
                    objectName: "gender_" + genderChip.modelData.code
                    width: 80
                    text: genderChip.modelData.label
                    checked: genderEditor.pick === genderChip.modelData.code
                    onClicked: genderEditor.pick = genderChip.modelData.code
                }
            }
        }
    }

    Dialog {
        id: logoutConfirm
        objectName: "logoutConfirm"
        parent: Overlay.overlay
        modal: true
        title: "退出登录"
        x: parent ? Math.round((parent.width - width) / 2) : 0
        y: parent ? Math.round((parent.height - height) / 2) : 0
        padding: 20
        background: Rectangle { color: Theme.surface; radius: 12; border.color: Theme.cardBorder; border.width: 1 }
        header: Text {
            textFormat: Text.PlainText
            text: logoutConfirm.title
            color: Theme.textOnSurface
            font.pixelSize: 17
            font.bold: true
            padding: 20
            bottomPadding: 0
        }
        contentItem: Text {
            textFormat: Text.PlainText
            text: "确定要退出当前账号吗？"
            color: Theme.textOnSurface
            font.pixelSize: 14
        }
        footer: RowLayout {
            spacing: 10
            Item { Layout.fillWidth: true }
            SecondaryButton {
                objectName: "logoutCancel"
                text: "取消"
                tint: Theme.textSecondary
                Layout.bottomMargin: 16
                onClicked: logoutConfirm.close()
            }
            PrimaryButton {
                objectName: "logoutYes"
                text: "退出"
                implicitHeight: 36
                fontSize: 14
                tint: Theme.danger
                textColor: Theme.textOnSurface
                Layout.rightMargin: 20
                Layout.bottomMargin: 16
                onClicked: {
                    logoutConfirm.close()
                    page.controller.requestLogout()
                }
            }
        }
    }

    // ---- the mall, over the whole window while it is open
    Loader {
        id: mallHost
        objectName: "mallHost"
        active: false
        parent: page.Window.contentItem
        anchors.fill: parent
        z: 1000
        // Each opening has a new controller; closing the page removes it.
        sourceComponent: MallPage {
            controller: MallPages.open()
            Component.onDestruction: MallPages.close(controller)
            // Back to the tab under it, keys and all.
            onBack: {
                mallHost.active = false
                page.forceActiveFocus()
            }
        }
        // The page over the shell holds the keyboard while it shows: Esc leaves it, and the shell's keys
        // (Ctrl+1…6, Ctrl+F) do not reach the tabs under it.
        onLoaded: (mallHost.item as Item).forceActiveFocus()
    }
}
