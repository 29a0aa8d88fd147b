import QtQuick
import QtQuick.Controls
import Quorvel

// The root view: the current route, and above it the overlay layer that carries toasts and notices.
Item {
    id: root
    objectName: "qvlPcApp"

    // The background: in a window, the window is cleared to it, which every frame does anyway; a
    // rectangle over the whole window would be filled again at every frame, which under a software
    // rasteriser costs about half of what a plain list's whole frame does. The view built without a
    // window (tests) paints it.
    Binding {
        target: root.Window.window
        when: root.Window.window !== null
        property: "color"
        value: Theme.background
    }
    Rectangle {
        anchors.fill: parent
        color: Theme.background
        visible: root.Window.window === null
    }

    // The current route; a route view that fails to build is replaced by the error card.
    SafeLoader {
        id: routeView
        objectName: "routeView"
        anchors.fill: parent
        focus: true
        autoLoad: false
        // Replace-all navigation rebuilds the route, even when its name stays. A route's page is handed its
        // controller.
        function rebuild() {
            const controller = RouteControllers.of(Navigator.route)
            properties = controller ? { controller: controller } : {}
            source = Navigator.viewUrl(Navigator.route)
            load()
        }
        Component.onCompleted: rebuild()
        Connections {
            target: Navigator
            function onRouteChanged() { routeView.rebuild() }
        }
    }

    Connections {
        target: root.Window.window
        enabled: !Theme.iconsWanted
        function onFrameSwapped() { Theme.iconsWanted = true }
    }
    // The controls' dark palette, on the view and on its window (for popups and tooltips). Without a
    // window (tests building the view alone) the icons load at once.
    Component.onCompleted: {
        Theme.applyPalette(root.palette)
        if (root.Window.window)
            Theme.applyPalette(root.Window.window.palette)
        else
            Theme.iconsWanted = true
    }

    // The file dialog where the platform has none of its own; above every other dialog. It is built the
    // first time a pick needs it and stays from then on.
    Loader {
        id: filePickerHolder
        property bool wanted: false
        source: wanted ? "qrc:/qt/qml/Quorvel/core/FilePickerLayer.qml" : ""
        Component.onCompleted: FilePicker.setMounted(true)
        Component.onDestruction: FilePicker.setMounted(false)
        Connections {
            target: FilePicker
            enabled: !filePickerHolder.wanted
            function onShownChanged() {
                if (FilePicker.shown)
                    filePickerHolder.wanted = true
            }
        }
    }

    ToastLayer {
        parent: Overlay.overlay
        anchors.fill: parent
        z: 100000
    }
}
