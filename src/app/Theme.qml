pragma Singleton
import QtQuick

// The one dark theme, whatever the system's setting.
QtObject {
    readonly property color background: "#0B1622"
    readonly property color primary: "#48ABFB"
    readonly property color secondary: "#03DAC6"
    readonly property color error: "#CF6679"
    readonly property color surface: "#142536"
    readonly property color rail: "#0F1B2A"
    readonly property color divider: "#1F3247"
    readonly property color textOnAccent: "#000000"
    readonly property color textOnSurface: "#FFFFFF"
    readonly property color textSecondary: "#8FA3B8"
    readonly property color badge: "#FF4D4F"
    // Until the icon font has loaded, icon texts are empty and keep the text font: an empty family or a
    // glyph of the private use area would send the font matching through every installed font.
    readonly property bool iconsReady: iconLoader.status === FontLoader.Ready
    readonly property string iconFont: iconsReady ? iconLoader.name : Qt.application.font.family
    // Loading the icon font is slow enough to delay the first frame: the root view asks for it right
    // after that frame, and icons appear a moment later.
    property bool iconsWanted: false
    readonly property string textFont: "Noto Sans CJK SC"

    property FontLoader iconLoader: FontLoader {
        source: iconsWanted ? "qrc:/qt/qml/Quorvel/assets/fonts/MaterialIcons-Regular.ttf" : ""
    }

    // An icon glyph, or nothing until the icon font has loaded.
    function glyph(g) { return iconsReady ? g : "" }

    // Material icon glyphs.
    readonly property string iconHome: "\ue88a"
    readonly property string iconChat: "\ue0ca"
    readonly property string iconChatOutline: "\ue0cb"
    readonly property string iconContacts: "\ue0ba"
    readonly property string iconContactsOutline: "\ue0e0"
    readonly property string iconPerson: "\ue7fd"
    readonly property string iconPersonOutline: "\ue7ff"
    readonly property string iconBell: "\ue7f4"
    readonly property string iconBellOutline: "\ue7f5"
    readonly property string iconSettings: "\ue8b8"
    readonly property string iconSearch: "\ue8b6"
    readonly property string iconError: "\ue000"
}
