import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorvel

// One menu entry of the profile card: icon and caption in the row's colour.
ItemDelegate {
    id: row
    required property string iconName
    required property string caption
    property color tint: Theme.textOnSurface

    implicitHeight: 42
    contentItem: RowLayout {
        spacing: 10
        Text {
            textFormat: Text.PlainText
            text: Theme.icon(row.iconName)
            font.family: Theme.iconFont
            font.pixelSize: 20
            color: row.tint
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: row.caption
            color: row.tint
            font.pixelSize: 15
        }
    }
    background: Rectangle {
        radius: 8
        color: row.hovered && row.enabled ? Theme.hover : "transparent"
        FocusRing { shown: row.visualFocus; controlRadius: 8 }
    }
}
