import QtQuick

// The tap of a clickable row or area inside a popup, a dialog or a sheet: it takes the press for itself
// (an exclusive grab) instead of only watching it, so the press ends here and nothing under the popup
// (a page's row, a card) sees it too. A list it lies in may still take the point over for a drag.
TapHandler {
    gesturePolicy: TapHandler.ReleaseWithinBounds
}
