/*
 * Registers the connectivity channel. Its handler answers "check" with a state string mapped from
 * Qt's network information, and the first "check" also loads a backend and connects its signals so
 * each later change goes out as a "changed" event. The load attempt and the backend live in
 * function-level statics, so the attempt happens once per process.
 */
#include "connectivity_plugin.h"

#include <QNetworkInformation>
#include <QObject>

namespace {

const QString kChannel = QStringLiteral("qvl/connectivity");

// Reuses an instance already loaded in the process, then tries the default backend, then each
// available backend by name in order; returns nullptr when none loads.
QNetworkInformation *loadBackend()
{
    if (QNetworkInformation::instance())
        return QNetworkInformation::instance();
    if (QNetworkInformation::loadDefaultBackend())
        return QNetworkInformation::instance();
    for (const QString &name : QNetworkInformation::availableBackends())
        if (QNetworkInformation::loadBackendByName(name))
            return QNetworkInformation::instance();
    return nullptr;
}

// Reachability decides first: Disconnected gives "none" and Unknown gives "unknown" whatever the
// medium; Local, Site or Online fall through to the medium, so Online over WiFi gives "wifi" and
// an unlisted medium gives "other".
QString stateOf(QNetworkInformation *info)
{
    if (!info)
        return QStringLiteral("unknown");
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return QStringLiteral("none");
    case QNetworkInformation::Reachability::Unknown:
        return QStringLiteral("unknown");
    default:
        break;
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::WiFi:
        return QStringLiteral("wifi");
    case QNetworkInformation::TransportMedium::Ethernet:
        return QStringLiteral("ethernet");
    case QNetworkInformation::TransportMedium::Cellular:
        return QStringLiteral("mobile");
    default:
        return QStringLiteral("other");
    }
}

} // namespace

void ConnectivityPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar)
{
    auto *messenger = qvl::messengerOf(registrar);
    if (!messenger)
        return;
    // Loading a network-information backend costs start-up time and some megabytes (D-Bus, GLib): it is
    // done on the first "check", which the module makes when it starts listening for the change events
    // (the realtime service, once signed in). The sign-in page never needs it.
    auto watch = [messenger]() -> QNetworkInformation * {
        static bool tried = false;
        static QNetworkInformation *info = nullptr;
        // tried is set before loading, so a failed load is never retried and every later check
        // answers "unknown".
        if (tried)
            return info;
        tried = true;
        info = loadBackend();
        if (info) {
            // Reads the instance when the signal fires and sends the whole state string as the
            // event payload.
            auto notify = [messenger]() {
                messenger->sendEvent(kChannel, QStringLiteral("changed"), stateOf(QNetworkInformation::instance()));
            };
            QObject::connect(info, &QNetworkInformation::reachabilityChanged, info, notify);
            QObject::connect(info, &QNetworkInformation::transportMediumChanged, info, notify);
        }
        return info;
    };
    // Methods other than "check" get kNotImplemented, with the method name as the message.
    messenger->setMethodHandler(kChannel, [watch](const QString &method, const QVariant &, qvl::ChannelResult result) {
        if (method == QLatin1String("check"))
            result.success(stateOf(watch()));
        else
            result.error(QString::fromLatin1(qvl::kNotImplemented), method);
    });
}
