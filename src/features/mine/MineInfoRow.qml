import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// One editable value of the profile card: icon, caption, value (dimmer when not set) and a pencil.
ItemDelegate {
    id: row
    required property string iconName
    required property string caption
    required property string value
    required property bool unset

    implicitHeight: 40
    contentItem: RowLayout {
        spacing: 8
        Text {
            textFormat: Text.PlainText
            text: Theme.icon(row.iconName)
            font.family: Theme.iconFont
            font.pixelSize: 18
            color: Theme.textSecondary
        }
        Text {
            textFormat: Text.PlainText
            text: row.caption
            color: Theme.textSecondary
            font.pixelSize: 14
        }
        Text {
            objectName: "infoValue"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: row.value
            color: row.unset ? Theme.textSecondary : Theme.textOnSurface
            opacity: row.unset ? 0.7 : 1
            font.pixelSize: 14
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignRight
        }
        Text {
            textFormat: Text.PlainText
            text: Theme.icon("edit")
            font.family: Theme.iconFont
            font.pixelSize: 16
            color: Theme.textSecondary
        }
    }
    background: Rectangle {
        radius: 8
        color: row.hovered ? Theme.hover : "transparent"
        FocusRing { shown: row.visualFocus; controlRadius: 8 }
    }
}
