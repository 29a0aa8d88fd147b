import QtQuick
import Quorvel

// Selectable text whose http and https addresses are underlined links that open in the browser; a right
// click offers 复制 and 全选, and Ctrl+C copies the selection.
Item {
    id: view
    property string text: ""
    property color color: Theme.textOnSurface
    property font font
    property color linkColor: Theme.primary
    property int maxLines: 0
    // Off: a right click is left to the view around the text (a message bubble has a menu of its own).
    property bool menuEnabled: true
    readonly property bool hasLinks: _spans !== ""
    // A click on the text that is neither on a link nor part of a selection made by dragging or a double
    // click: the view around the text takes it as a click on itself (a post card opens its post).
    signal tapped()
    // What is laid out: a long text only up to its bound, ending in "…"; copying still gives the whole text.
    readonly property string shownText: _shown
    property string _shown: ""
    property string _spans: ""

    // The shown text and its spans are set together when the text changes; a change of the link colour alone
    // does not rebuild them. The text edit is given its format before its text, and emptied first: a rich
    // document switched to plain text keeps its HTML source as the text (a reused row that showed a link
    // would show markup until its new text came).
    function _layOut() {
        _shown = LinkSupport.shownText(text)
        _spans = LinkSupport.hasLink(_shown) ? LinkSupport.richText(_shown, linkColor) : ""
        const rich = _spans !== ""
        if ((edit.textFormat === TextEdit.RichText) !== rich) {
            edit.text = ""
            edit.textFormat = rich ? TextEdit.RichText : TextEdit.PlainText
        }
        edit.text = rich ? _spans : _shown
    }
    onTextChanged: _layOut()
    Component.onCompleted: _layOut()

    // The selection as the user wrote it: with links the shown document comes from markup, but each of
    // its characters stands for one of the shown text's (an entity or a line break is one character), so
    // the selection's range picks the same characters out of the text itself; a selection that takes in
    // the "…" of a cut text reaches the end of the whole text.
    function selectedPlainText() {
        return LinkSupport.selectedText(text, edit.selectionStart, edit.selectionEnd)
    }
    function copySelection() {
        const plain = selectedPlainText()
        if (plain !== "")
            LinkSupport.copyToClipboard(plain)
    }

    // More lines than maxLines: the text is cut at its bound and the view around it says more follows.
    readonly property bool cut: maxLines > 0 && edit.lineCount > maxLines
    // The lines as laid out, spacing included (a font's own height leaves part of the last line out).
    readonly property real _lineHeight: edit.lineCount > 0 ? edit.contentHeight / edit.lineCount : edit.fontInfoHeight

    implicitWidth: edit.implicitWidth
    implicitHeight: maxLines > 0 ? Math.min(edit.contentHeight, maxLines * _lineHeight) : edit.contentHeight
    clip: maxLines > 0

    TextEdit {
        id: edit
        objectName: "linkTextEdit"
        width: view.width
        readonly property real fontInfoHeight: fm.height
        // Both set by _layOut, in that order.
        textFormat: TextEdit.PlainText
        font: view.font
        color: view.color
        readOnly: true
        selectByMouse: true
        selectionColor: Theme.primary
        selectedTextColor: Theme.textOnAccent
        wrapMode: TextEdit.Wrap
        onLinkActivated: (link) => LinkSupport.open(link)
        Keys.onPressed: (event) => {
            if (event.matches(StandardKey.Copy)) {
                view.copySelection()
                event.accepted = true
            }
        }
        // Passive: the text still gets the press, so dragging selects; a drag beyond the threshold is no tap.
        TapHandler {
            id: textTap
            acceptedButtons: Qt.LeftButton
            onTapped: (eventPoint) => {
                if (textTap.tapCount === 1 && edit.selectedText === ""
                        && edit.linkAt(eventPoint.position.x, eventPoint.position.y) === "")
                    view.tapped()
            }
        }
        TapHandler {
            enabled: view.menuEnabled
            acceptedButtons: Qt.RightButton
            onTapped: (eventPoint) => {
                edit.forceActiveFocus()
                if (!view._copyMenu)
                    view._copyMenu = copyMenuComponent.createObject(view)
                view._copyMenu.popup(edit, eventPoint.position.x, eventPoint.position.y)
            }
        }
        FontMetrics { id: fm; font: edit.font }
        HoverHandler { cursorShape: edit.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor }
    }

    // Made at the first right click: a list of many texts doesn't carry a menu per row.
    property CopyMenu _copyMenu: null
    Component {
        id: copyMenuComponent
        CopyMenu {
            target: edit
            onCopyRequested: view.copySelection()
            // Back to the text, so that Ctrl+C goes on working on its selection.
            onClosed: edit.forceActiveFocus()
        }
    }
}
