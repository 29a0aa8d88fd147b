#include "qml_network_access.h"

#include "core/picture_cache.h"
#include "shared/services/request_service.h"
#include "shared/utils/log.h"

#include <QAbstractNetworkCache>
#include <QCoreApplication>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <algorithm>
#include <cstring>

namespace qvl {

namespace {

constexpr const char *kGivenUpProperty = "qvlGivenUp";

// The address as it may be logged: no user, query or fragment (a signed address carries its key there).
QString shownAddress(const QUrl &url)
{
    return RequestService::cut(
        url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString(), 300);
}

// Requests run on the engine's loader thread as well: the line is written from the UI thread.
void logLine(const QString &text)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [text] { Log::line(text); }, Qt::QueuedConnection);
}

void giveUp(QNetworkReply *reply, const QString &why, bool now)
{
    if (reply->property(kGivenUpProperty).toBool() || reply->isFinished())
        return;
    reply->setProperty(kGivenUpProperty, true);
    logLine(QString::fromUtf8("⚠️ [Image] ") + why + QString::fromUtf8("，已中止: ") + shownAddress(reply->url()));
    if (now)
        reply->abort();
    else // not torn down inside the reply's own header signal
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

// The answer to a request that is never sent: it fails at once, with nothing to read.
class RefusedReply : public QNetworkReply {
public:
    RefusedReply(const QNetworkRequest &request, QNetworkAccessManager::Operation op, QObject *parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        QNetworkReply::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setError(ProtocolUnknownError, QString::fromUtf8("只允许 http(s) 地址"));
        setFinished(true);
        QTimer::singleShot(0, this, [this] {
            emit errorOccurred(ProtocolUnknownError);
            emit finished();
        });
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

// A kept picture, answered here: no request goes out. (The network stack's own way to answer from its
// cache, a request that must load from the cache, started each such reply twice and warned of it.)
class CachedReply : public QNetworkReply {
public:
    CachedReply(const QNetworkRequest &request, const QNetworkCacheMetaData &metaData, QByteArray body,
                QObject *parent)
        : QNetworkReply(parent), _body(std::move(body))
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        for (const auto &[name, value] : metaData.rawHeaders())
            setRawHeader(name, value);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QByteArray("OK"));
        setAttribute(QNetworkRequest::SourceIsFromCacheAttribute, true);
        QNetworkReply::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        QTimer::singleShot(0, this, [this] {
            emit metaDataChanged();
            emit downloadProgress(_body.size(), _body.size());
            emit readyRead();
            setFinished(true);
            emit finished();
        });
    }
    void abort() override {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return _body.size() - _read + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, qint64(_body.size()) - _read);
        if (n <= 0)
            return isFinished() ? -1 : 0;
        std::memcpy(data, _body.constData() + _read, size_t(n));
        _read += n;
        return n;
    }

private:
    QByteArray _body;
    qint64 _read = 0;
};

} // namespace

QNetworkAccessManager *QmlNetworkAccess::create(QObject *parent)
{
    auto *access = new BoundedNetworkAccessManager(parent);
    if (!_cacheDir.isEmpty()) {
        access->setCache(new PictureCache(_cacheDir + QLatin1Char('/') + QString::number(_nextCache.fetch_add(1)),
                                          kCacheBytes, access));
    }
    return access;
}

namespace {
std::atomic<int> transferLimit{QmlNetworkAccess::kTransferLimitMs};
std::atomic<int> stallLimit{QmlNetworkAccess::kStallLimitMs};
} // namespace

int QmlNetworkAccess::transferLimitMs() { return transferLimit.load(); }
int QmlNetworkAccess::stallLimitMs() { return stallLimit.load(); }

void QmlNetworkAccess::setTransferLimitsForTests(int totalMs, int stallMs)
{
    transferLimit = totalMs > 0 ? totalMs : kTransferLimitMs;
    stallLimit = stallMs > 0 ? stallMs : kStallLimitMs;
}

QmlNetworkAccess *QmlNetworkAccess::instance()
{
    static QmlNetworkAccess factory; // lives for the process, longer than any engine
    return &factory;
}

void QmlNetworkAccess::install(QQmlEngine *engine, const QString &cacheDir)
{
    instance()->_cacheDir = cacheDir;
    // A new engine numbers its managers' folders from the first again, as a new start does.
    instance()->_nextCache = 1;
    if (engine && engine->networkAccessManagerFactory() != instance())
        engine->setNetworkAccessManagerFactory(instance());
}

bool QmlNetworkAccess::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool QmlNetworkAccess::mayRedirect(const QUrl &from, const QUrl &to)
{
    if (!isWebAddress(to))
        return false;
    return !(from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
             to.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0);
}

BoundedNetworkAccessManager::BoundedNetworkAccessManager(QObject *parent) : QNetworkAccessManager(parent)
{
    setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

QNetworkReply *BoundedNetworkAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                          QIODevice *outgoingData)
{
    if (!QmlNetworkAccess::isWebAddress(request.url())) {
        logLine(QString::fromUtf8("⚠️ [Image] 拒绝非 http(s) 地址: ") + RequestService::cut(request.url().scheme(), 40) +
                QLatin1Char(':'));
        return new RefusedReply(request, op, this);
    }
    QNetworkRequest r(request);
    // The session's bearer belongs to the REST calls alone.
    r.setRawHeader("Authorization", QByteArray());
    r.setRawHeader("Proxy-Authorization", QByteArray());
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    r.setMaximumRedirectsAllowed(QmlNetworkAccess::kMaxRedirects);
    if (op == GetOperation) {
        if (auto *pictures = qobject_cast<PictureCache *>(cache())) {
            QNetworkCacheMetaData kept;
            QByteArray body;
            if (pictures->load(request.url(), kept, body))
                return new CachedReply(r, kept, std::move(body), this);
        }
    }
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, r, outgoingData);
    // The transfer stops reading once this much waits unread: a server faster than this thread (one on the
    // same machine) cannot fill the memory before the check below sees the limit passed.
    reply->setReadBufferSize(QmlNetworkAccess::kMaxAnswerBytes + 256 * 1024);

    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        const QUrl to = reply->url().resolved(target);
        if (QmlNetworkAccess::mayRedirect(reply->url(), to))
            emit reply->redirectAllowed();
        else
            giveUp(reply, QString::fromUtf8("重定向到非 http(s) 地址"), false);
    });
    // Declared too large: given up before the body comes.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > QmlNetworkAccess::kMaxAnswerBytes)
            giveUp(reply, QString::fromUtf8("声明的长度超过 20 MiB"), false);
    });
    // Undeclared (chunked, or up to the connection's end): counted as it arrives. The image loader reads the
    // body only when it is complete, so what waits unread is what arrived.
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        if (reply->bytesAvailable() > QmlNetworkAccess::kMaxAnswerBytes)
            giveUp(reply, QString::fromUtf8("响应超过 20 MiB"), true);
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > QmlNetworkAccess::kMaxAnswerBytes)
            giveUp(reply, QString::fromUtf8("响应超过 20 MiB"), true);
    });
    // A transfer that never ends (a server that drips a byte now and then, or sends nothing) is given up:
    // the view shows its failure and asks again when it is next shown or the network is back.
    if (!reply->isFinished()) {
        const int totalMs = QmlNetworkAccess::transferLimitMs();
        const int stallMs = QmlNetworkAccess::stallLimitMs();
        auto *total = new QTimer(reply);
        total->setSingleShot(true);
        connect(total, &QTimer::timeout, reply,
                [reply] { giveUp(reply, QString::fromUtf8("图片传输超时"), true); });
        total->start(totalMs);
        auto *stall = new QTimer(reply);
        stall->setSingleShot(true);
        connect(stall, &QTimer::timeout, reply,
                [reply] { giveUp(reply, QString::fromUtf8("图片传输停滞"), true); });
        stall->start(stallMs);
        const auto progressed = [stall, stallMs] { stall->start(stallMs); };
        connect(reply, &QNetworkReply::downloadProgress, stall, progressed);
        connect(reply, &QNetworkReply::metaDataChanged, stall, progressed);
        connect(reply, &QNetworkReply::finished, total, [total, stall] {
            total->stop();
            stall->stop();
        });
    }
    return reply;
}

} // namespace qvl
