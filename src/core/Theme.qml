pragma Singleton
import QtQuick
import Quorvel

// The one dark theme, whatever the system's setting.
QtObject {
    id: theme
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
    readonly property int railIconSize: 24
    // The feed: the selected card, image boxes, the like and collect colours, the viewer's barrier.
    readonly property color feedSelected: "#1B3450"
    readonly property color feedCard: "#112131"
    readonly property color feedImageDark: "#08111B"
    readonly property color feedImageLight: "#1F3247"
    readonly property color feedLike: "#FF4D6A"
    readonly property color feedCollect: "#FFB300"
    readonly property color feedVeil: Qt.rgba(0, 0, 0, 0.28)
    readonly property color feedViewerBarrier: Qt.rgba(0, 0, 0, 0.87)
    readonly property color feedDialogScrim: Qt.rgba(0, 0, 0, 0.55)
    readonly property color feedViewerButton: Qt.rgba(1, 1, 1, 0.14)
    readonly property color feedAiMark: "#7C4DFF"
    // Controls: fields, raised buttons, hover, the focus ring, the disabled primary button, tooltips.
    readonly property color field: "#0F1B2A"
    readonly property color raised: "#1C3148"
    readonly property color hover: "#1A2B3E"
    readonly property color focusRing: "#48ABFB"
    readonly property int focusRingWidth: 2
    readonly property color primaryDisabled: "#1E4A6E"
    readonly property color textDisabled: "#9FB6CC"
    readonly property color tooltip: "#1B2F44"
    readonly property color cardBorder: "#24405E"
    readonly property color noticeCard: "#15263A"
    readonly property color errorText: "#FF6B6B"
    readonly property color dev: "#FFB74D"
    readonly property color devTitle: "#FFA726"
    readonly property color devBorder: Qt.rgba(1, 0.6, 0, 0.5)
    readonly property color warning: "#FFB300"
    readonly property color textOnWarning: "#1B1B1B"
    readonly property color scrim: "#000000"
    readonly property color qrPaper: "#FFFFFF"
    readonly property color qrPanel: Qt.rgba(0x0F / 255, 0x1B / 255, 0x2A / 255, 0.92)
    readonly property color errorCard: "#3A1116"
    readonly property color errorCardText: "#FFD6D9"
    readonly property color errorCardNote: "#FFB3B9"
    readonly property color primaryHover: Qt.rgba(0.28, 0.67, 0.98, 0.08)
    // The social screens: presence, chips and the selected row.
    readonly property color online: "#4CAF50"
    readonly property color offline: "#7A8CA3"
    readonly property color cancelled: "#9E9E9E"
    readonly property color relation: "#64B5F6"
    readonly property color vip: "#FFB300"
    readonly property color danger: "#E53935"
    readonly property color notice: "#FF9800"
    readonly property color selectedRow: "#1E3A56"
    readonly property color sectionHeader: "#102030"
    readonly property color success: "#66BB6A"

    // The dark palette every Qt Quick Control of the client draws with (set on the root view and its
    // window, so popups, menus and tooltips have it too).
    function applyPalette(p) {
        for (const group of [p.active, p.inactive]) {
            group.window = surface
            group.windowText = textOnSurface
            group.base = field
            group.alternateBase = rail
            group.text = textOnSurface
            group.placeholderText = textSecondary
            group.button = raised
            group.buttonText = textOnSurface
            group.brightText = textOnAccent
            group.highlight = primary
            group.highlightedText = textOnAccent
            group.link = primary
            group.toolTipBase = tooltip
            group.toolTipText = textOnSurface
            group.light = cardBorder
            group.midlight = hover
            group.mid = divider
            group.dark = primary
            group.shadow = scrim
        }
        const d = p.disabled
        d.window = surface
        d.windowText = textSecondary
        d.base = field
        d.text = textSecondary
        d.placeholderText = textSecondary
        d.button = primaryDisabled
        d.buttonText = textDisabled
        d.brightText = textDisabled
        d.highlight = primaryDisabled
        d.highlightedText = textDisabled
        d.toolTipBase = tooltip
        d.toolTipText = textSecondary
        d.light = cardBorder
        d.midlight = hover
        d.mid = divider
        d.dark = primaryDisabled
        d.shadow = scrim
    }
    // Until the icon font has loaded, icon texts are empty and keep the text font: an empty family or a
    // glyph of the private use area would send the font matching through every installed font.
    readonly property bool iconsReady: IconFont.family !== ""
    readonly property string iconFont: iconsReady ? IconFont.family : textFont
    // Loading the icon font is slow enough to delay the first frame: the root view asks for it right
    // after that frame, and icons appear a moment later.
    property bool iconsWanted: false
    onIconsWantedChanged: if (theme.iconsWanted) IconFont.load()
    readonly property string textFont: "Noto Sans CJK SC"
    // The sign-in page's bold texts take the regular face, emboldened: its first screen then opens one face
    // of the text font instead of two (the bold face of Noto Sans CJK stays out of memory until bold text
    // shows elsewhere).
    readonly property string firstScreenBoldStyle: "Regular"

    readonly property color unreadDot: "#FF4D4F"
    // The chat tab: bubbles (light for the user's own, dark for others'), their links, presence, genders.
    readonly property color bubbleOwn: "#D6ECFF"
    readonly property color bubbleOther: "#1C3148"
    readonly property color textOnOwnBubble: "#0B1622"
    readonly property color textSecondaryOnOwnBubble: "#3D5A78"
    readonly property color linkOnOwnBubble: "#0B4F9C"
    readonly property color linkOnOtherBubble: "#8CCBFF"
    readonly property color male: "#4A9EFF"
    readonly property color female: "#FF6FA8"
    readonly property color highlightText: "#FFD54F"
    readonly property color quoteBar: "#48ABFB"
    // Translucent layers: the scrim behind a dialog (lighter behind a dialog over another one), the hover of
    // a control on a bubble, the quote card on a bubble, a tag's fill (its text colour at this opacity).
    readonly property color dialogScrim: Qt.rgba(0, 0, 0, 0.5)
    readonly property color innerDialogScrim: Qt.rgba(0, 0, 0, 0.4)
    readonly property color bubbleHover: Qt.rgba(0, 0, 0, 0.12)
    readonly property color quoteOnOwnBubble: Qt.rgba(0, 0, 0, 0.08)
    readonly property color quoteOnOtherBubble: Qt.rgba(0, 0, 0, 0.2)
    readonly property color pictureLoading: Qt.rgba(0, 0, 0, 0.15)
    readonly property real tagFillOpacity: 0.16
    readonly property color noticeFill: tagFill(notice)
    // A tag's fill under text of the colour c.
    function tagFill(c) { return Qt.rgba(c.r, c.g, c.b, tagFillOpacity) }

    // The glyph of a named icon, or nothing until the icon font has loaded. Views and the C++ side (the tab
    // model, the notice and search models, the toasts, the sign-in panel) name icons only by these names.
    function icon(name) { return iconsReady ? (icons[name] || "") : "" }
    // Material icon glyphs by name: the one table of the client's icons.
    readonly property var icons: ({
        // The shell's tabs.
        "home": "\ue88a", "chat": "\ue0ca", "contacts": "\ue0ba", "person": "\ue7fd", "bell": "\ue7f4",
        "settings": "\ue8b8",
        // People and their relations.
        "personOutline": "\ue7ff", "personAdd": "\ue7fe", "personCheck": "\ue174", "people": "\ue7fb",
        "group": "\ue7ef", "groups": "\uf233", "robot": "\uf06c", "verified": "\uef76", "block": "\ue14b", "flag": "\ue153",
        "wc": "\ue63d", "cake": "\ue7e9",
        // Actions.
        "search": "\ue8b6", "clear": "\ue14c", "close": "\ue5cd", "refresh": "\ue5d5", "back": "\ue5c4",
        "chevronLeft": "\ue5cb", "chevronRight": "\ue5cc", "add": "\ue145", "remove": "\ue15b",
        "edit": "\ue3c9", "delete": "\ue872", "logout": "\ue879", "clean": "\ue16c", "attach": "\ue226",
        "addPhoto": "\ue439", "play": "\ue038",
        // States.
        "done": "\ue86c", "error": "\ue000", "warning": "\ue002", "info": "\ue88e", "expired": "\uef6b",
        "cancel": "\ue5c9", "offline": "\ue648", "cloudOff": "\ue2c1", "phone": "\ue325", "shield": "\ue8e8",
        "pin": "\uf10d", "muted": "\ue7f6",
        // Content.
        "chatBubble": "\ue0b7", "comment": "\ue0b9", "quote": "\ue244", "like": "\ue87d", "likeOff": "\ue87e",
        "star": "\ue838", "starOff": "\ue83a", "article": "\ue873", "topic": "\ue54e", "room": "\ue029",
        "receipt": "\ue8b0", "place": "\ue55f", "image": "\ue3f4", "brokenImage": "\ue3ad", "video": "\ue04b",
        "gift": "\ue8f6", "feedEmpty": "\ue8f9", "shop": "\ue8d1", "bag": "\ue54c",
        // The file picker: folders, files, the way up and the check boxes of a choice of several.
        "folder": "\ue2c7", "file": "\ue24d", "arrowUp": "\ue5d8", "checkBox": "\ue834",
        "checkBoxBlank": "\ue835"
    })
}
