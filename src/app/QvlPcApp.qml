import QtQuick
import QtQuick.Controls
import Quorvel

// The root view: the current route, and above it the overlay layer that carries toasts and notices.
Item {
    id: root
    objectName: "qvlPcApp"
    // Built-in texts of the toolkit stay in English (United States); ours are Chinese.
    Component.onCompleted: Qt.locale("en_US")

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // The current route; a route view that fails to build is replaced by the error card.
    SafeLoader {
        id: routeView
        objectName: "routeView"
        anchors.fill: parent
        focus: true
        autoLoad: false
        // Replace-all navigation rebuilds the route, even when its name stays.
        function rebuild() {
            source = Navigator.route === "/" ? "qrc:/qt/qml/Quorvel/app/AppShell.qml"
                   : (Navigator.route === "/login" ? "qrc:/qt/qml/Quorvel/features/auth/LoginPage.qml" : "")
            load()
        }
        Component.onCompleted: rebuild()
        Connections {
            target: Navigator
            function onRouteChanged() { routeView.rebuild() }
        }
    }

    ToastLayer {
        parent: Overlay.overlay
        anchors.fill: parent
        z: 100000
    }
}
