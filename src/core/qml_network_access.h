// The QML engine's own network access (avatars, pictures, covers): http(s) only, no session, redirects to
// http(s) only and never from https down to http, and no answer above the image limit. Images load on the
// engine's loader thread; each thread gets its own manager from the factory.
#pragma once

#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>

class QQmlEngine;

namespace qvl {

class QmlNetworkAccess : public QQmlNetworkAccessManagerFactory {
public:
    // 20 MiB, the largest picture a user may upload: no avatar or picture comes near it.
    static constexpr qint64 kMaxAnswerBytes = 20 * 1024 * 1024;
    static constexpr int kMaxRedirects = 5;

    QNetworkAccessManager *create(QObject *parent) override;

    // Gives the engine the factory (one for the process: the engine does not own it). Before the engine's
    // first network request.
    static void install(QQmlEngine *engine);
    static QmlNetworkAccess *instance();

    // http or https with a host.
    static bool isWebAddress(const QUrl &url);
    // A redirect the manager follows: to an http(s) address, and not from https down to http.
    static bool mayRedirect(const QUrl &from, const QUrl &to);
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
