import QtQuick
import Quorvel

// Loads a view; one that fails to build is reported and replaced by the error card.
FocusScope {
    id: holder
    property url source
    property var properties: ({})
    property Item item: null
    property string failure: ""
    // Off: the owner calls load() itself.
    property bool autoLoad: true

    onSourceChanged: if (autoLoad) load()
    Component.onCompleted: if (autoLoad) load()

    function load() {
        if (item) { item.visible = false; item.parent = null; item.destroy(); item = null }
        failure = ""
        if (source.toString() === "") return
        const component = Qt.createComponent(source)
        if (component.status === Component.Error) {
            failure = component.errorString()
            ErrorReporting.reportFailedView(failure, source.toString())
            return
        }
        const object = component.createObject(holder, properties)
        if (!object) {
            failure = component.errorString() || ("无法创建 " + source)
            ErrorReporting.reportFailedView(failure, source.toString())
            return
        }
        object.anchors.fill = holder
        object.focus = true
        item = object
    }

    ErrorCard {
        anchors.fill: parent
        visible: holder.failure !== ""
        errorText: holder.failure
    }
}
