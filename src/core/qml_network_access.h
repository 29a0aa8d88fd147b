// The QML engine's own network access (avatars, pictures, covers): http(s) only, no session, redirects to
// http(s) only and never from https down to http, and no answer above the image limit. Images load on the
// engine's loader thread; each thread gets its own manager from the factory. Pictures are kept in a disk
// cache and a kept copy is shown without asking again (uploads get new addresses, so an address's content
// does not change): a picture shown a moment ago still shows while the backend cannot be reached. A transfer
// that does not end in 60 s, or makes no progress for 30 s, is given up.
#pragma once

#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>
#include <QString>
#include <atomic>

class QQmlEngine;

namespace qvl {

class QmlNetworkAccess : public QQmlNetworkAccessManagerFactory {
public:
    // 20 MiB, the largest picture a user may upload: no avatar or picture comes near it.
    static constexpr qint64 kMaxAnswerBytes = 20 * 1024 * 1024;
    static constexpr int kMaxRedirects = 5;
    static constexpr qint64 kCacheBytes = 200LL * 1024 * 1024;
    // A picture's transfer is given up 60 s after it started, or after 30 s without a byte.
    static constexpr int kTransferLimitMs = 60000;
    static constexpr int kStallLimitMs = 30000;
    static int transferLimitMs();
    static int stallLimitMs();
    // Shorter limits for a test; 0 restores the limits above. The requests run on the engine's loader
    // thread, where the application's clock does not reach.
    static void setTransferLimitsForTests(int totalMs, int stallMs);

    QNetworkAccessManager *create(QObject *parent) override;

    // Gives the engine the factory (one for the process: the engine does not own it). Before the engine's
    // first network request.
    // cacheDir: the disk cache's folder (each manager keeps its own folder below it, as a disk cache is not
    // shared between threads); empty: no disk cache.
    static void install(QQmlEngine *engine, const QString &cacheDir = QString());
    static QmlNetworkAccess *instance();

    // http or https with a host.
    static bool isWebAddress(const QUrl &url);
    // A redirect the manager follows: to an http(s) address, and not from https down to http.
    static bool mayRedirect(const QUrl &from, const QUrl &to);

private:
    QString _cacheDir;  // set before the engine's first request, read on its loader threads
    std::atomic<int> _nextCache{1};
};

// The manager the factory gives: every request passes the rules above.
class BoundedNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit BoundedNetworkAccessManager(QObject *parent = nullptr);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;
};

} // namespace qvl
