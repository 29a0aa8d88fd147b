import QtQuick
import QtQuick.Controls

// The one spinner of every list, pane and dialog that waits for its content (the first page, the next
// one): one size everywhere. It turns only while shown.
BusyIndicator {
    width: 32
    height: 32
    running: visible
}
