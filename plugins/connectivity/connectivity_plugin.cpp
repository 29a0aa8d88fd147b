#include "connectivity_plugin.h"

#include <QNetworkInformation>
#include <QCoreApplication>
#include <QObject>
#include <QTimer>

namespace {

const QString kChannel = QStringLiteral("qvl/connectivity");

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
    // Loading a network-information backend takes a noticeable part of start-up: it is done on the first
    // "check", or shortly after start for the change events, whichever comes first.
    auto watch = [messenger]() -> QNetworkInformation * {
        static bool tried = false;
        static QNetworkInformation *info = nullptr;
        if (tried)
            return info;
        tried = true;
        info = loadBackend();
        if (info) {
            auto notify = [messenger]() {
                messenger->sendEvent(kChannel, QStringLiteral("changed"), stateOf(QNetworkInformation::instance()));
            };
            QObject::connect(info, &QNetworkInformation::reachabilityChanged, info, notify);
            QObject::connect(info, &QNetworkInformation::transportMediumChanged, info, notify);
        }
        return info;
    };
    QTimer::singleShot(1000, QCoreApplication::instance(), [watch] { watch(); });
    messenger->setMethodHandler(kChannel, [watch](const QString &method, const QVariant &, qvl::ChannelResult result) {
        if (method == QLatin1String("check"))
            result.success(stateOf(watch()));
        else
            result.error(QString::fromLatin1(qvl::kNotImplemented), method);
    });
}
