import QtQuick
import Quorvel

// A picture from the network: set address, not source. When it failed (the server could not be reached),
// it is fetched again as soon as the network is back.
Image {
    id: image
    property url address
    source: address
    Connections {
        target: ConnectionWatch
        function onRestored() {
            if (image.status !== Image.Error)
                return
            image.source = ""
            image.source = Qt.binding(() => image.address)
        }
    }
}
