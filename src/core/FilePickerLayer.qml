import QtQuick
import Quorvel

// What holds this application's file dialog. The root view loads it by its address the first time a pick
// needs the dialog, so that nothing of the dialog is loaded or built before.
Item {
    FilePickerDialog {}
}
