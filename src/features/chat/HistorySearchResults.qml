import QtQuick
import QtQuick.Controls
import Quorvel

// The hits of the history search in place of the messages: a spinner while searching, the note of an
// empty result, else one row per hit with the sender tag, the text with the match highlighted and the time.
Item {
    id: results
    objectName: "historySearchResults"
    required property LocalHistorySearch search

    BusyIndicator {
        objectName: "historySearchLoading"
        anchors.centerIn: parent
        width: 32
        height: 32
        visible: results.search.searchLoading
        running: visible
    }
    Text {
        objectName: "historySearchEmpty"
        textFormat: Text.PlainText
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 40)
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        visible: !results.search.searchLoading && hits.count === 0
        text: results.search.emptyText
        color: Theme.textSecondary
        font.pixelSize: 14
    }
    ListView {
        currentIndex: -1 // no current row, so no highlight glides after one
        id: hits
        objectName: "historySearchHits"
        anchors.fill: parent
        visible: !results.search.searchLoading && count > 0
        clip: true
        reuseItems: true
        model: results.search.results
        ScrollBar.vertical: ScrollBar {}
        delegate: ItemDelegate {
            id: hit
            required property string messageId
            required property bool mine
            required property string senderTag
            required property string plainText
            required property string before
            required property string match
            required property string after
            required property string timeText
            objectName: "hit_" + messageId
            width: hits.width
            padding: 12
            onClicked: results.search.openResult(messageId)
            implicitHeight: hitColumn.implicitHeight + 24
            Column {
                id: hitColumn
                x: 12
                y: 12
                width: hit.width - 24
                spacing: 4
                Row {
                    spacing: 8
                    width: parent.width
                    Rectangle {
                        width: tag.implicitWidth + 12
                        height: 20
                        radius: 4
                        color: hit.mine ? Theme.primary : Theme.raised
                        anchors.top: parent.top
                        Text {
                            id: tag
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: hit.senderTag
                            color: hit.mine ? Theme.textOnAccent : Theme.textOnSurface
                            font.pixelSize: 11
                        }
                    }
                    Text {
                        objectName: "hitText"
                        width: parent.width - tag.implicitWidth - 20
                        // With a match: one paragraph with the match in its own colour and weight.
                        textFormat: hit.match === "" ? Text.PlainText : Text.StyledText
                        text: hit.match === "" ? hit.plainText
                                               : ChatViews.highlight(hit.before, hit.match, hit.after, Theme.highlightText)
                        wrapMode: Text.Wrap
                        maximumLineCount: hit.match === "" ? 2 : 1000
                        elide: Text.ElideRight
                        color: Theme.textOnSurface
                        font.pixelSize: 14
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: hit.timeText
                    color: Theme.textSecondary
                    font.pixelSize: 11
                }
            }
            background: Rectangle {
                color: hit.hovered ? Theme.hover : "transparent"
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
            }
        }
    }
}
