/*
 * Opens the desktop portal's FileChooser over D-Bus and turns its asynchronous answer into one
 * Done callback. open registers the filter types, builds the options map and creates a
 * PortalRequest that subscribes to the Response signal on the request path predicted from the
 * handle token, then calls OpenFile; when the call returns, the subscription moves to the path the
 * portal reports if that differs. The PortalRequest answers once, from the Response signal or from
 * a call error, then disconnects and schedules its own deletion.
 */
#include "portal_file_chooser.h"

#include "file_selector_plugin.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QWindow>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kFileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// One pattern of a filter: (0, "*.png") is a glob, (1, "image/png") a MIME type.
struct PortalRule {
    uint type = 0;
    QString pattern;
};
// A named filter: a(us).
struct PortalFilter {
    QString name;
    QList<PortalRule> rules;
};

} // namespace

// Declared so the structs can travel inside QVariant values; registerTypes registers them with Qt
// D-Bus.
Q_DECLARE_METATYPE(PortalRule)
Q_DECLARE_METATYPE(PortalFilter)

namespace {

// Marshals a rule as the D-Bus struct (us); the field order must match that signature on both
// sides.
QDBusArgument &operator<<(QDBusArgument &arg, const PortalRule &rule)
{
    arg.beginStructure();
    arg << rule.type << rule.pattern;
    arg.endStructure();
    return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, PortalRule &rule)
{
    arg.beginStructure();
    arg >> rule.type >> rule.pattern;
    arg.endStructure();
    return arg;
}
// A filter is the struct (sa(us)): the name, then the array of rules.
QDBusArgument &operator<<(QDBusArgument &arg, const PortalFilter &filter)
{
    arg.beginStructure();
    arg << filter.name << filter.rules;
    arg.endStructure();
    return arg;
}
const QDBusArgument &operator>>(const QDBusArgument &arg, PortalFilter &filter)
{
    arg.beginStructure();
    arg >> filter.name >> filter.rules;
    arg.endStructure();
    return arg;
}

void registerTypes()
{
    // The static's initializer runs the registration once per process, before the first filters
    // are marshalled.
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalRule>();
        qDBusRegisterMetaType<QList<PortalRule>>();
        qDBusRegisterMetaType<PortalFilter>();
        qDBusRegisterMetaType<QList<PortalFilter>>();
        return true;
    }();
    (void)registered;
}

// "图片 (*.png *.jpg)" as the portal's filter.
PortalFilter filterOf(const QString &nameFilter)
{
    // Splits at the last " (" whose parentheses hold no others, e.g. "Images (*.png *.jpg)" gives
    // the name "Images" and the globs *.png and *.jpg; text without that form keeps its whole text
    // as the name and gets no rules.
    static const QRegularExpression form(QStringLiteral("^(.*)\\s\\(([^()]*)\\)$"));
    PortalFilter filter;
    const QRegularExpressionMatch m = form.match(nameFilter);
    filter.name = m.hasMatch() ? m.captured(1) : nameFilter;
    for (const QString &pattern : (m.hasMatch() ? m.captured(2) : QString()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        filter.rules << PortalRule{0, pattern};
    return filter;
}

// The parent as the portal names it: "x11:<window id>" on X11; nothing elsewhere.
QString parentHandle(QWindow *parent)
{
    // Only the xcb platform gets a handle, with the window id in hexadecimal, e.g. id 0x3a00007
    // gives "x11:3a00007"; elsewhere an empty string is sent as the parent.
    if (parent && QGuiApplication::platformName() == QLatin1String("xcb"))
        return QStringLiteral("x11:") + QString::number(parent->winId(), 16);
    return {};
}

// One open portal dialog: waits for the Response signal of its request object, then goes away.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    explicit PortalRequest(qvl::PortalFileChooser::Done done) : _done(std::move(done)) {}

    // Calling again with the same path does nothing; a new path first drops the old subscription,
    // so one response cannot arrive twice.
    void listen(const QString &path)
    {
        if (path == _path)
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!_path.isEmpty())
            bus.disconnect(kService, _path, kRequest, QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));
        _path = path;
        bus.connect(kService, _path, kRequest, QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));
    }

    // Goes through answer, so a failure after a response, or a response after a failure, is
    // ignored.
    void fail(const QString &error) { answer(false, {}, error); }

public slots:
    void response(uint code, const QVariantMap &results)
    {
        // 0: chosen; 1: cancelled by the user; 2: the dialog ended otherwise (no dialog was shown).
        if (code == 2) {
            answer(false, {}, QStringLiteral("the desktop portal ended the dialog"));
            return;
        }
        // Cancel, code 1, still answers ok with no paths; only code 0 reads the uris, and URIs
        // that are not local files are dropped.
        QStringList paths;
        if (code == 0)
            for (const QString &uri : results.value(QStringLiteral("uris")).toStringList())
                if (const QUrl url(uri); url.isLocalFile())
                    paths << url.toLocalFile();
        answer(true, paths, {});
    }

private:
    // Disconnects before running done, so no later Response reaches this object while its deletion
    // is pending.
    void answer(bool ok, const QStringList &paths, const QString &error)
    {
        if (_answered)
            return;
        _answered = true;
        if (!_path.isEmpty())
            QDBusConnection::sessionBus().disconnect(kService, _path, kRequest, QStringLiteral("Response"), this,
                                                     SLOT(response(uint, QVariantMap)));
        _done(ok, paths, error);
        deleteLater();
    }

    qvl::PortalFileChooser::Done _done;
    QString _path;
    bool _answered = false;
};

} // namespace

namespace qvl {

// A registered service is enough; otherwise the bus daemon is asked whether it can start the
// service on demand, and a failed ListActivatableNames call counts as unavailable.
bool PortalFileChooser::available()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kService))
        return true;
    const QDBusReply<QStringList> startable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return startable.isValid() && startable.value().contains(kService);
}

void PortalFileChooser::open(const FileSelectionRequest &request, QWindow *parent, Done done)
{
    registerTypes();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // pending owns done and deletes itself after answering; it has no parent.
    auto *pending = new PortalRequest(std::move(done));
    if (!bus.isConnected()) {
        // Queued so done runs in a later event-loop turn, as callers are promised, even on this
        // early failure.
        QMetaObject::invokeMethod(pending, [pending] { pending->fail(QStringLiteral("no session bus")); }, Qt::QueuedConnection);
        return;
    }

    // A random token gives each request its own object path, e.g. token "qvl12345" on connection
    // ":1.42" gives ".../request/1_42/qvl12345".
    const QString token = QStringLiteral("qvl") + QString::number(QRandomGenerator::global()->generate());
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);
    options.insert(QStringLiteral("multiple"), request.multiple);
    if (!request.nameFilters.isEmpty()) {
        QList<PortalFilter> filters;
        for (const QString &f : request.nameFilters)
            filters << filterOf(f);
        options.insert(QStringLiteral("filters"), QVariant::fromValue(filters));
        // The first filter is preselected; when type is "image" that is the image filter.
        options.insert(QStringLiteral("current_filter"), QVariant::fromValue(filters.first()));
    }
    if (request.initialFolder.isLocalFile())
        options.insert(QStringLiteral("current_folder"), request.initialFolder.toLocalFile().toUtf8() + '\0');

    // The request object's path is known before the call: listening first, no answer is missed.
    QString sender = bus.baseService().mid(1);
    // The connection's unique name without its leading ':' and with dots as underscores, e.g.
    // ":1.42" becomes "1_42".
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    pending->listen(kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kFileChooser, QStringLiteral("OpenFile"));
    call << parentHandle(parent) << request.title << options;
    // Five minutes is the timeout for the OpenFile call itself; pending parents the watcher, so
    // the watcher goes if pending is deleted first.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5 * 60 * 1000), pending);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, pending, [pending, watcher] {
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        watcher->deleteLater();
        // A call error, a timeout included, fails the request; on success the reported path
        // replaces the predicted one, and the same path leaves the subscription untouched.
        if (reply.isError())
            pending->fail(reply.error().name() + QStringLiteral(": ") + reply.error().message());
        else
            pending->listen(reply.value().path()); // an older portal names its own path
    });
}

} // namespace qvl

#include "portal_file_chooser.moc"
