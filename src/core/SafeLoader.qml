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
        if (card) { card.destroy(); card = null }
        failure = ""
        if (String(source) === "") return
        const component = Qt.createComponent(source)
        if (component.status === Component.Error) {
            fail(component.errorString())
            return
        }
        const object = component.createObject(holder, properties) as Item
        if (!object) {
            fail(component.errorString() || ("无法创建 " + source))
            return
        }
        object.anchors.fill = holder
        object.focus = true
        item = object
    }

    // The error card is built only for a failure, and its type loads then: most views never need it.
    property Item card: null
    function fail(text) {
        failure = text
        ErrorReporting.reportFailedView(failure, String(source))
        if (!card) {
            const errorCard = Qt.createComponent("ErrorCard.qml")
            card = errorCard.createObject(holder, { errorText: Qt.binding(function () { return holder.failure }) })
        }
        if (card)
            card.anchors.fill = holder
    }
}
