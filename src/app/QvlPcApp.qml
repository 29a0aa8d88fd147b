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

    Loader {
        id: routeLoader
        objectName: "routeLoader"
        anchors.fill: parent
        focus: true
        // Replace-all navigation rebuilds the route, even when its name stays.
        function rebuild() {
            sourceComponent = null
            sourceComponent = Navigator.route === "/" ? shellRoute
                            : (Navigator.route === "/login" ? loginRoute : null)
        }
        Component.onCompleted: rebuild()
        Connections {
            target: Navigator
            function onRouteChanged() { routeLoader.rebuild() }
        }
    }

    Component {
        id: shellRoute
        AppShell {}
    }
    Component {
        id: loginRoute
        LoginPage {}
    }

    ToastLayer {
        parent: Overlay.overlay
        anchors.fill: parent
        z: 100000
    }
}
