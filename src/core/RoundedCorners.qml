import QtQuick

// Rounds the corners of what lies under it by painting them over with the colour around it: the software
// renderer draws no masks or shaped clips, so a picture's square corners are covered instead. Each corner
// is a square of the radius, clipped, holding a ring whose inner edge is the corner's arc; nothing is
// painted outside the item or inside the rounded shape.
Item {
    id: corners
    property real radius: 8
    // The colour around the rounded item (the card, the bubble or the page behind it).
    property color backdrop
    readonly property real _side: Math.max(0, Math.min(radius, width / 2, height / 2))
    // Wide enough that the ring's outer edge passes the square corner (it lies radius × √2 from the centre).
    readonly property real _ring: Math.ceil(radius / 2) + 1

    Repeater {
        model: corners.radius > 0 ? 4 : 0
        delegate: Item {
            id: corner
            required property int index
            readonly property bool atRight: index % 2 === 1
            readonly property bool atBottom: index >= 2
            x: atRight ? corners.width - corner.width : 0
            y: atBottom ? corners.height - corner.height : 0
            width: corners._side
            height: corners._side
            clip: true
            Rectangle {
                x: (corner.atRight ? corner.width - corners.radius : corners.radius) - corners.radius - corners._ring
                y: (corner.atBottom ? corner.height - corners.radius : corners.radius) - corners.radius - corners._ring
                width: 2 * (corners.radius + corners._ring)
                height: width
                radius: width / 2
                color: "transparent"
                antialiasing: true
                border.width: corners._ring
                border.color: corners.backdrop
            }
        }
    }
}
