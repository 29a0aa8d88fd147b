import QtQuick
import Quorvel

// Selectable text whose http and https addresses are underlined links that open in the browser.
Item {
    id: view
    property string text: ""
    property color color: Theme.textOnSurface
    property font font
    property color linkColor: Theme.primary
    property int maxLines: 0
    readonly property bool hasLinks: _spans !== ""
    property string _spans: ""

    // The spans are built when the text changes; a change of the link colour alone does not rebuild them.
    onTextChanged: _spans = LinkSupport.hasLink(text) ? LinkSupport.richText(text, linkColor) : ""
    Component.onCompleted: _spans = LinkSupport.hasLink(text) ? LinkSupport.richText(text, linkColor) : ""

    implicitWidth: edit.implicitWidth
    implicitHeight: maxLines > 0 ? Math.min(edit.contentHeight, maxLines * edit.fontInfoHeight) : edit.contentHeight
    clip: maxLines > 0

    TextEdit {
        id: edit
        objectName: "linkTextEdit"
        width: view.width
        readonly property real fontInfoHeight: fm.height
        text: view.hasLinks ? view._spans : view.text
        textFormat: view.hasLinks ? TextEdit.RichText : TextEdit.PlainText
        font: view.font
        color: view.color
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        onLinkActivated: (link) => LinkSupport.open(link)
        FontMetrics { id: fm; font: edit.font }
        HoverHandler { cursorShape: edit.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor }
    }
}
