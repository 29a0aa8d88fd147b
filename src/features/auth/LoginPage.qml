import QtQuick
import QtQuick.Controls
import Quorvel

// The sign-in route.
Item {
    id: page
    objectName: "loginPage"

    Column {
        anchors.centerIn: parent
        spacing: 16
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/qt/qml/Quorvel/assets/images/logo.png"
            sourceSize.width: 72
            sourceSize.height: 72
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Quorvel PC"
            color: Theme.textOnSurface
            font.pixelSize: 24
            font.bold: true
        }
    }
}
