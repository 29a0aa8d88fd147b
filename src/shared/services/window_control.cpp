/*
 * Async wrappers that send named methods over PlatformChannel, each awaited. Window commands go to
 * the channel named by WindowControl::channel, and display queries go to a separate display-info
 * channel. Arguments travel as QVariantMaps keyed by field name. Replies are converted on return:
 * isMaximized to a bool, bounds from a map with x, y, width and height via rectFrom, and displays
 * to a list of DisplayArea. Callers that need an order, such as initializing before showing, must
 * await each task in turn.
 */
#include "window_control.h"

#include <QVariantMap>

namespace qvl {

namespace {
// Builds a QString from the Latin-1 constant on every call.
QString ch() { return QString::fromLatin1(WindowControl::channel); }
const QString kDisplay = QString::fromUtf8("qvl/display_info");
} // namespace

QCoro::Task<void> WindowControl::ensureInitialized() { co_await PlatformChannel::call(ch(), QString::fromUtf8("ensureInitialized")); }

QCoro::Task<void> WindowControl::waitUntilReadyToShow(const WindowOptions &o)
{
    // Every WindowOptions field is sent, including its defaults; backgroundColor goes as the raw
    // integer.
    QVariantMap args{{QString::fromUtf8("width"), o.width},        {QString::fromUtf8("height"), o.height},
                     {QString::fromUtf8("center"), o.center},      {QString::fromUtf8("minWidth"), o.minWidth},
                     {QString::fromUtf8("minHeight"), o.minHeight}, {QString::fromUtf8("backgroundColor"), o.backgroundColor},
                     {QString::fromUtf8("title"), o.title}};
    co_await PlatformChannel::call(ch(), QString::fromUtf8("waitUntilReadyToShow"), args);
}

QCoro::Task<void> WindowControl::show() { co_await PlatformChannel::call(ch(), QString::fromUtf8("show")); }

QCoro::Task<void> WindowControl::focus() { co_await PlatformChannel::call(ch(), QString::fromUtf8("focus")); }

QCoro::Task<bool> WindowControl::isMaximized()
{
    // A reply that is missing or not boolean-convertible reads as false.
    const QVariant v = co_await PlatformChannel::call(ch(), QString::fromUtf8("isMaximized"));
    co_return v.toBool();
}

QCoro::Task<void> WindowControl::maximize() { co_await PlatformChannel::call(ch(), QString::fromUtf8("maximize")); }

// Absent keys, or a reply that is no map, read as 0.0, so an unreadable reply gives an empty
// rectangle at the origin.
QRectF WindowControl::rectFrom(const QVariant &value)
{
    const QVariantMap m = value.toMap();
    return QRectF(m.value(QString::fromUtf8("x")).toDouble(), m.value(QString::fromUtf8("y")).toDouble(),
                  m.value(QString::fromUtf8("width")).toDouble(), m.value(QString::fromUtf8("height")).toDouble());
}

QCoro::Task<QRectF> WindowControl::getBounds()
{
    const QVariant v = co_await PlatformChannel::call(ch(), QString::fromUtf8("getBounds"));
    co_return rectFrom(v);
}

QCoro::Task<void> WindowControl::setBounds(const QRectF &r)
{
    QVariantMap args;
    args.insert(QString::fromUtf8("x"), r.x());
    args.insert(QString::fromUtf8("y"), r.y());
    args.insert(QString::fromUtf8("width"), r.width());
    args.insert(QString::fromUtf8("height"), r.height());
    co_await PlatformChannel::call(ch(), QString::fromUtf8("setBounds"), args);
}

QCoro::Task<void> WindowControl::setTitle(const QString &title)
{
    QVariantMap args;
    args.insert(QString::fromUtf8("title"), title);
    co_await PlatformChannel::call(ch(), QString::fromUtf8("setTitle"), args);
}

QCoro::Task<QList<DisplayArea>> WindowControl::displays()
{
    // A reply that is not a list yields an empty list; each entry supplies its bounds and visible
    // maps, both read through rectFrom.
    const QVariant v = co_await PlatformChannel::call(kDisplay, QString::fromUtf8("getAllDisplays"));
    QList<DisplayArea> out;
    for (const QVariant &d : v.toList()) {
        const QVariantMap m = d.toMap();
        out.append({rectFrom(m.value(QString::fromUtf8("bounds"))), rectFrom(m.value(QString::fromUtf8("visible")))});
    }
    co_return out;
}

QCoro::Task<QPoint> WindowControl::cursorPoint()
{
    // A non-map reply gives the point (0, 0).
    const QVariantMap m = (co_await PlatformChannel::call(kDisplay, QString::fromUtf8("getCursorScreenPoint"))).toMap();
    co_return QPoint(m.value(QString::fromUtf8("x")).toInt(), m.value(QString::fromUtf8("y")).toInt());
}

} // namespace qvl
