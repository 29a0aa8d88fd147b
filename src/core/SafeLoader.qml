import QtQuick
import Quorvel

// Loads a view; one that fails to build is reported and replaced by the error card.
Item {
    id: holder
    property url source
    property var properties: ({})
    property Item item: null
    property string failure: ""

    onSourceChanged: load()
    Component.onCompleted: load()

    function load() {
        if (item) { item.destroy(); item = null }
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
        item = object
    }

    ErrorCard {
        anchors.fill: parent
        visible: holder.failure !== ""
        errorText: holder.failure
    }
}
