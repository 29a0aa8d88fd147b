/*
 * Finds the frame that an X11 window manager will put around a window, through Qt's native XCB
 * connection. requestFrameExtents first checks that the window manager lists
 * _NET_REQUEST_FRAME_EXTENTS in the root's _NET_SUPPORTED, then sends it that request.
 * frameExtents later reads the _NET_FRAME_EXTENTS property the window manager sets, and converts
 * it to logical margins. Callers poll frameExtents after a successful request. Builds without
 * QVL_WITH_XCB get stubs that report no frame.
 */
#include "x11_frame_extents.h"

#include <QGuiApplication>
#include <QWindow>

#if defined(QVL_WITH_XCB)
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace qvl::x11 {

#if defined(QVL_WITH_XCB)
namespace {

// XCB replies are malloc'd and must be released with free, which this owner does.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t *connection()
{
    // The connection is null when there is no application or Qt is not running on X11, so every
    // entry point returns early then.
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t *c)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Uses the first screen's root and gives XCB_WINDOW_NONE when the setup lists none.
    return screens.rem > 0 ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// Whether the running window manager lists the request among what it supports.
bool offered(xcb_connection_t *c, xcb_window_t root, xcb_atom_t request)
{
    const xcb_atom_t supported = atom(c, "_NET_SUPPORTED");
    if (supported == XCB_ATOM_NONE || request == XCB_ATOM_NONE)
        return false;
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, so it is divided by the atom size to get the number of
    // entries.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i)
        if (atoms[i] == request)
            return true;
    return false;
}

} // namespace

bool requestFrameExtents(QWindow *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return false;
    const xcb_window_t root = rootOf(c);
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    // Without a root window, or when the window manager does not list the request, nobody would
    // answer, so the caller is told not to wait.
    if (root == XCB_WINDOW_NONE || !offered(c, root, request))
        return false;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    // winId() creates the native window if it does not exist yet, so the request names a real,
    // possibly unmapped, X window.
    event.window = xcb_window_t(window->winId());
    event.type = request;
    // The message goes to the root with the substructure masks so that the window manager, which
    // selects those events on the root, receives it.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    return true;
}

std::optional<QMargins> frameExtents(QWindow *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return std::nullopt;
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, xcb_window_t(window->winId()), extents, XCB_ATOM_CARDINAL, 0, 4), nullptr),
        &std::free);
    // Anything other than four 32-bit cardinals (16 bytes) counts as not yet set, so the caller
    // keeps polling or gives up.
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 4 * 4)
        return std::nullopt;
    // Left, right, top, bottom, in device pixels.
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    const qreal dpr = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
    // Rounds up to whole logical pixels. For example, 5 device pixels at ratio 2 gives 2.5 +
    // 0.999, which truncates to 3.
    const auto logical = [dpr](uint32_t px) { return int(px / dpr + 0.999); };
    // The property's order is left, right, top, bottom, while QMargins takes left, top, right,
    // bottom, so v[2] and v[1] are swapped into place.
    return QMargins(logical(v[0]), logical(v[2]), logical(v[1]), logical(v[3]));
}

#else

// Without XCB support there is nobody to ask, so the caller applies the first show at once with no
// frame.
bool requestFrameExtents(QWindow *) { return false; }

std::optional<QMargins> frameExtents(QWindow *) { return std::nullopt; }

#endif

} // namespace qvl::x11
