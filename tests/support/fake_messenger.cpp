/*
 * Implements an in-process channel messenger for tests. Each invoke is logged and then routed to
 * the channel's handler, and the handler's success or error reaches the caller through a queued
 * call on the private _context object, so no answer arrives inside invoke itself. Event listeners
 * are kept by integer id, and sendEvent calls the ones registered for a channel.
 * installDefaultPlugins registers handlers that read and change the public window, displays,
 * cursor, openedUrls and connectivity fields. windowEvent and setConnectivity push matching events
 * to listeners.
 */
#include "fake_messenger.h"

#include <QMetaObject>
#include <QPointer>
#include <memory>

namespace qvl::test {

namespace {
// Builds the x/y/width/height map that the window and display replies use.
QVariantMap rect(const QRectF &r)
{
    return {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}
} // namespace

FakeMessenger::FakeMessenger() = default;

FakeMessenger::~FakeMessenger() = default;

void FakeMessenger::setMethodHandler(const QString &channel, MethodHandler handler)
{
    // Passing an empty handler removes the channel's handler, so hasHandler turns false and later
    // calls get the missing-plug-in answer.
    if (handler)
        _handlers.insert(channel, std::move(handler));
    else
        _handlers.remove(channel);
}

void FakeMessenger::sendEvent(const QString &channel, const QString &event, const QVariant &payload)
{
    // The matching listeners are copied before any is called, so a listener that adds or removes
    // listeners during delivery does not disturb the walk over _listeners. The count check skips a
    // listener removed by an earlier callback of the same event.
    std::vector<std::pair<int, EventListener>> targets;
    for (auto &[id, e] : _listeners)
        if (e.first == channel)
            targets.emplace_back(id, e.second);
    for (auto &[id, l] : targets)
        if (_listeners.count(id))
            l(event, payload);
}

void FakeMessenger::invoke(const QString &channel, const QString &method, const QVariant &arguments, CallDone done)
{
    // Each call is logged before routing, failed ones included, and callArguments stays
    // index-aligned with calls.
    calls << channel + "/" + method;
    callArguments << arguments;
    // Replies are queued with _context as receiver, and the guarded pointer makes post drop them
    // once _context has been destroyed.
    QPointer<QObject> ctx = &_context;
    auto post = [ctx](std::function<void()> fn) {
        if (ctx)
            QMetaObject::invokeMethod(ctx.data(), std::move(fn), Qt::QueuedConnection);
    };
    // The failing set is checked before the handler lookup, so failChannel takes effect even while
    // a handler is installed.
    if (_failing.contains(channel)) {
        post([done] { done(false, {}, "plugin_error", "the plug-in failed"); });
        return;
    }
    auto handler = _handlers.value(channel);
    if (!handler) {
        post([done, channel] { done(false, {}, kMissingPlugin, "No implementation found for channel " + channel); });
        return;
    }
    // The flag is shared by both callbacks, so only the first success or error reaches done, and
    // any later answer from the same handler is ignored.
    auto answered = std::make_shared<bool>(false);
    ChannelResult r;
    r.success = [post, done, answered](const QVariant &v) {
        if (!*answered) {
            *answered = true;
            post([done, v] { done(true, v, {}, {}); });
        }
    };
    r.error = [post, done, answered](const QString &c, const QString &m) {
        if (!*answered) {
            *answered = true;
            post([done, c, m] { done(false, {}, c, m); });
        }
    };
    // The handler may answer at once or keep r and answer later; either way the answer is posted
    // to the event loop. If it never answers, done is never called.
    handler(method, arguments, r);
}

int FakeMessenger::addEventListener(const QString &channel, EventListener listener)
{
    // Ids start at 1 and only grow, so a removed id is never handed out again.
    const int id = _next++;
    _listeners.emplace(id, std::make_pair(channel, std::move(listener)));
    return id;
}

void FakeMessenger::removeEventListener(int id) { _listeners.erase(id); }

int FakeMessenger::listenerCount(const QString &channel) const
{
    int n = 0;
    for (auto &[id, e] : _listeners)
        if (e.first == channel)
            ++n;
    return n;
}

void FakeMessenger::windowEvent(const QString &event)
{
    QVariantMap payload = rect(window.bounds);
    payload.insert("maximized", window.maximized);
    sendEvent("qvl/window_control", event, payload);
}

void FakeMessenger::setConnectivity(const QString &state)
{
    connectivity = state;
    // The state is stored before the event is sent, so a listener that queries the channel while
    // handling the event already gets the new value.
    sendEvent("qvl/connectivity", "changed", state);
}

void FakeMessenger::installDefaultPlugins()
{
    setMethodHandler("qvl/window_control", [this](const QString &m, const QVariant &a, ChannelResult r) {
        const QVariantMap args = a.toMap();
        if (m == "ensureInitialized") {
            r.success({});
        } else if (m == "waitUntilReadyToShow") {
            // The window is unmaximized, sized from the arguments, then centred on the display
            // holding the cursor. Example: a 1280x720 window with the cursor at (400,300) on
            // display 0,0,1920,1080 lands at (320,180).
            window.maximized = false;
            window.bounds.setSize(QSizeF(args.value("width").toDouble(), args.value("height").toDouble()));
            // The first display is the fallback, and when several displays contain the cursor the
            // last one wins.
            QRectF area = displays.value(0);
            for (const QRectF &d : displays)
                if (d.contains(cursor))
                    area = d;
            window.bounds.moveTopLeft(QPointF(area.x() + (area.width() - window.bounds.width()) / 2,
                                              area.y() + (area.height() - window.bounds.height()) / 2));
            window.minimum = QSizeF(args.value("minWidth").toDouble(), args.value("minHeight").toDouble());
            window.background = args.value("backgroundColor").toUInt();
            window.title = args.value("title").toString();
            r.success({});
        } else if (m == "show") {
            // The hook runs while visible is still false, so it can observe the window hidden.
            if (onShow)
                onShow();
            window.visible = true;
            r.success({});
        } else if (m == "focus") {
            r.success({});
        } else if (m == "isMaximized") {
            r.success(window.maximized);
        } else if (m == "maximize") {
            window.maximized = true;
            r.success({});
        } else if (m == "getBounds") {
            r.success(rect(window.bounds));
        } else if (m == "setBounds") {
            window.bounds = QRectF(args.value("x").toDouble(), args.value("y").toDouble(),
                                   args.value("width").toDouble(), args.value("height").toDouble());
            r.success({});
        } else if (m == "setTitle") {
            window.title = args.value("title").toString();
            r.success({});
        } else {
            r.error(kNotImplemented, m);
        }
    });
    setMethodHandler("qvl/display_info", [this](const QString &m, const QVariant &, ChannelResult r) {
        if (m == "getAllDisplays") {
            QVariantList list;
            for (const QRectF &d : displays)
                list << QVariantMap{{"bounds", rect(d)}, {"visible", rect(d)}};
            r.success(list);
        } else if (m == "getCursorScreenPoint") {
            r.success(QVariantMap{{"x", cursor.x()}, {"y", cursor.y()}});
        } else {
            r.error(kNotImplemented, m);
        }
    });
    setMethodHandler("qvl/url_opener", [this](const QString &, const QVariant &a, ChannelResult r) {
        // Records the url argument whatever the method name is, and answers with urlOpenResult.
        openedUrls << a.toMap().value("url").toString();
        r.success(urlOpenResult);
    });
    setMethodHandler("qvl/connectivity", [this](const QString &, const QVariant &, ChannelResult r) {
        // Every method on this channel returns the current connectivity string.
        r.success(connectivity);
    });
}

} // namespace qvl::test
