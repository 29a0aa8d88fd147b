/*
 * Gives the QML engine network access managers, each with its own disk cache, that serve kept
 * pictures without asking the server again. ConnectionWatch emits restored when the platform
 * reports a network again after none, or when the realtime socket becomes authenticated.
 */
#include "core/network_images.h"

#include "shared/services/netty_web_socket_service.h"
#include "shared/services/registry.h"

#include <QDir>
#include <QAbstractNetworkCache>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QStringList>
#include <atomic>

namespace qvl {

namespace {

// The limit applies to each cache folder, so the total grows with the number of managers the
// engine creates.
constexpr qint64 kCacheBytes = 200LL * 1024 * 1024;

// Pictures are kept under addresses that do not change their content (uploads get new addresses), so a
// kept copy is shown without asking the server again.
class CachedImageAccess : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    // Only GET requests are changed; other operations pass through as given.
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        if (op != GetOperation)
            return QNetworkAccessManager::createRequest(op, request, data);
        QNetworkRequest kept(request);
        // When the cache holds metadata for the URL, AlwaysCache loads the kept copy without a
        // network check. Otherwise the request goes out normally and its reply can fill the cache.
        if (cache() && cache()->metaData(request.url()).isValid())
            kept.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysCache);
        return QNetworkAccessManager::createRequest(op, kept, data);
    }
};

class CachedImageFactory : public QQmlNetworkAccessManagerFactory {
public:
    explicit CachedImageFactory(QString dir) : _dir(std::move(dir)) {}

    // Called on the engine's loader threads: each access manager gets a cache folder of its own, as a
    // disk cache is not shared between threads.
    QNetworkAccessManager *create(QObject *parent) override
    {
        auto *access = new CachedImageAccess(parent);
        auto *cache = new QNetworkDiskCache(access);
        // Folders are numbered from 1 in creation order, so the first manager uses <dir>/1 and the
        // second <dir>/2. fetch_add keeps the numbers distinct across loader threads.
        cache->setCacheDirectory(_dir + QStringLiteral("/") + QString::number(_next.fetch_add(1)));
        cache->setMaximumCacheSize(kCacheBytes);
        access->setCache(cache);
        return access;
    }

private:
    const QString _dir;
    std::atomic<int> _next{1};
};

} // namespace

void NetworkImages::install(QQmlEngine *engine, const QString &cacheDir)
{
    // Does nothing without an engine or a folder, or when the engine already has a factory, so a
    // second install keeps the first.
    if (!engine || engine->networkAccessManagerFactory() || cacheDir.isEmpty())
        return;
    auto *factory = new CachedImageFactory(cacheDir);
    engine->setNetworkAccessManagerFactory(factory);
    // The factory is deleted when the engine is destroyed.
    QObject::connect(engine, &QObject::destroyed, [factory] { delete factory; });
}

ConnectionWatch::ConnectionWatch(QObject *parent) : QObject(parent)
{
    // Only the channel's "changed" event is handled; its payload goes to onConnectivity.
    _connectivity = ChannelSubscription(QStringLiteral("qvl/connectivity"), [this](const QString &event, const QVariant &payload) {
        if (event == QLatin1String("changed"))
            onConnectivity(payload);
    });
    // Without a registered socket service, only connectivity changes can signal a restore.
    if (auto *ws = Registry::find<NettyWebSocketService>())
        _realtime = connect(ws, &NettyWebSocketService::stateChanges, this, [this](WsConnectionState state) {
            if (state == WsConnectionState::authenticated)
                emit restored();
        });
}

ConnectionWatch::~ConnectionWatch() { disconnect(_realtime); }

void ConnectionWatch::onConnectivity(const QVariant &payload)
{
    QStringList kinds;
    // A list payload is read as a list of kinds and a non-empty string as one kind; anything else
    // leaves the list empty.
    if (payload.typeId() == QMetaType::QStringList || payload.typeId() == QMetaType::QVariantList)
        kinds = payload.toStringList();
    else if (!payload.toString().isEmpty())
        kinds << payload.toString();
    // Empty, or containing "none", counts as offline: ["wifi"] is online, while ["none"] and []
    // are offline.
    const bool offline = kinds.isEmpty() || kinds.contains(QStringLiteral("none"));
    // restored fires only on a change from offline to online: [] then ["wifi"] emits once, and a
    // second ["wifi"] does not.
    const bool back = _offline && !offline;
    _offline = offline;
    if (back)
        emit restored();
}

} // namespace qvl
