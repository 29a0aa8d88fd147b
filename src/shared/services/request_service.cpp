#include "request_service.h"

#include "shared/services/registry.h"
#include "shared/api/url_builder.h"
#include "shared/services/auth_guard.h"
#include "shared/services/network_error_text.h"
#include "shared/services/storage_service.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_reader.h"
#include "shared/utils/log.h"
#include "shared/utils/reading_pool.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

namespace qvl {

namespace {

const QString kTop = QStringLiteral("┌──────────────────────────────────────────────");
const QString kBottom = QStringLiteral("└──────────────────────────────────────────────");

bool isFullAddress(const QString &path)
{
    return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// A presigned address carries its signature in the query: the log keeps only the part before it.
QString maskAddressQuery(const QString &address)
{
    const int q = address.indexOf(QLatin1Char('?'));
    return q < 0 ? address : address.left(q) + QStringLiteral("?***");
}

QString maskedPhone(const QString &phone)
{
    const QString p = phone.trimmed();
    if (p.isEmpty())
        return p;
    return p.size() < 7 ? QStringLiteral("****") : p.left(3) + QStringLiteral("****") + p.right(4);
}

Json masked(const Json &v, bool isRequest, int depth)
{
    if (v.is_array()) {
        Json out = Json::array();
        for (const Json &item : v)
            out.push_back(masked(item, isRequest, depth + 1));
        return out;
    }
    if (!v.is_object())
        return v;
    Json out = Json::object();
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string &k = it.key();
        const Json &value = it.value();
        if ((k == "token" || k == "imToken") && !value.is_null())
            out[k] = "***";
        // A sign-in code is a text; the envelope's own integer code stays readable.
        else if (k == "code" && value.is_string() && (isRequest || depth > 0))
            out[k] = "***";
        // An order's receiver: the phone keeps its first 3 and last 4 digits, the street address none.
        else if (isRequest && k == "receiverPhone" && value.is_string())
            out[k] = maskedPhone(QString::fromStdString(value.get<std::string>())).toStdString();
        else if (isRequest && k == "detailAddress" && value.is_string() && !value.get_ref<const std::string &>().empty())
            out[k] = "***";
        else if (k == "uploadUrl" && value.is_string())
            out[k] = maskAddressQuery(QString::fromStdString(value.get<std::string>())).toStdString();
        else
            out[k] = masked(value, isRequest, depth + 1);
    }
    return out;
}

// Every answer of the protocol is far below this; a larger one is cut off while it is read.
constexpr qint64 kMaxAnswerBytes = 16 * 1024 * 1024;
// Set on a reply that the service gave up while it ran (too large, redirected away): the failure's text.
constexpr const char *kFailureProperty = "qvlFailure";
// A file upload without a byte either way for this long fails.
constexpr int kFileStallMs = 60000;

// A request that failed without an answer: its log block, then the failure for the caller.
[[noreturn]] void failWithoutAnswer(const QString &shownPath, const QString &message, const QString &detail = {},
                                    bool networkFault = false)
{
    QStringList lines{kTop, QStringLiteral("│ ❌ ERROR  N/A  ") + shownPath, QStringLiteral("│ ") + message};
    if (!detail.isEmpty())
        lines << QStringLiteral("│ ") + detail;
    lines << kBottom;
    Log::line(lines.join(QLatin1Char('\n')));
    if (networkFault)
        throw HttpError::network(message);
    throw HttpError(message);
}

// Set beside kFailureProperty when the reply was given up for a stalled transfer (a network fault).
constexpr const char *kStalledProperty = "qvlStalled";

// Stops a running reply; it then fails with the given text, whatever else it received.
void giveUp(QNetworkReply *reply, const QString &failure, bool stalled = false)
{
    if (reply->property(kFailureProperty).isValid())
        return;
    reply->setProperty(kFailureProperty, failure);
    if (stalled)
        reply->setProperty(kStalledProperty, true);
    // Queued: the reply is not torn down inside its own signal.
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto port = [](const QUrl &u) { return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80); };
    return a.isValid() && b.isValid() && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

// A "." or ".." segment would be resolved away on the way out and the request would reach another path.
bool hasDotSegment(const QUrl &url)
{
    // Encoded: an encoded "/" stays inside its segment, while an encoded "." is already a plain dot.
    const QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    return segments.contains(QStringLiteral(".")) || segments.contains(QStringLiteral(".."));
}

bool declaredJson(const QNetworkReply *reply)
{
    QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    type = type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return type == QLatin1String("application/json") || type.endsWith(QLatin1String("+json"));
}

Json decode(const QByteArray &raw, bool asJson)
{
    if (asJson) {
        Json j = Json::parse(raw.constData(), raw.constData() + raw.size(), nullptr, false);
        if (!j.is_discarded())
            return j;
    }
    return Json(QString::fromUtf8(raw).toStdString());
}

QString bodyTextOf(const Json &body, bool isRequest)
{
    if (body.is_string())
        return QString::fromStdString(body.get<std::string>());
    try {
        return JsonValue::textForm(masked(body, isRequest, 0));
    } catch (const std::exception &) {
        return QString::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}

QString formText(const FormData &form)
{
    QStringList fields, files;
    for (const auto &[name, value] : form.fields)
        fields << name + QStringLiteral(": ") + value;
    for (const auto &[name, path] : form.files)
        files << name + QStringLiteral(": <file>");
    return QStringLiteral("FormData(fields: {") + fields.join(QStringLiteral(", ")) + QStringLiteral("}, files: {") +
           files.join(QStringLiteral(", ")) + QStringLiteral("})");
}

// The name a file is sent under: its base name after the last "/" or "\", safe inside a quoted header value.
QString uploadName(const QString &path)
{
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(cut + 1);
    name.replace(QLatin1Char('"'), QStringLiteral("%22"));
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    return name;
}

void checkRestriction(const Json &body)
{
    const JsonReader r(body);
    const Json *c = r.get("code");
    if (!c || !c->is_number_integer())
        return;
    const qint64 code = JsonValue::integer(*c).value_or(0);
    if (!AuthGuard::isRestrictionCode(code))
        return;
    std::optional<QString> msg;
    if (const Json *m = r.get("msg")) {
        try {
            msg = JsonValue::textForm(*m);
        } catch (const JsonError &) {
            // Nested too deep to show: the restriction's own text is shown instead.
        }
    }
    try {
        AuthGuard::to().handle(code, msg);
    } catch (const std::exception &e) {
        Log::line(QStringLiteral("⚠️ [HTTP] 账号受限处理不可用: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

QFuture<RequestService::HostLookup> RequestService::lookUpHostName(const QString &host, int timeoutMs)
{
    using L = RequestService::HostLookup;
    auto promise = std::make_shared<QPromise<L>>();
    promise->start();
    auto *context = new QObject;
    auto finish = [promise, context](L result) {
        if (promise->future().isFinished())
            return;
        promise->addResult(result);
        promise->finish();
        context->deleteLater();
    };
    const int id = QHostInfo::lookupHost(host, context, [finish](const QHostInfo &info) {
        finish(info.error() == QHostInfo::NoError && !info.addresses().isEmpty() ? L::Found
               : info.error() == QHostInfo::HostNotFound                      ? L::NotFound
                                                                               : L::Failed);
    });
    QTimer::singleShot(timeoutMs, context, [finish, id] {
        QHostInfo::abortHostLookup(id);
        finish(L::TimedOut);
    });
    return promise->future();
}

namespace {

// Whether a request to this address goes through a proxy, which then resolves the name itself. Asked off the
// UI thread: the system's proxy settings may name a script that has to be fetched.
QFuture<bool> goesThroughProxy(const QUrl &url, const QNetworkProxy &managerProxy)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    if (managerProxy.type() != QNetworkProxy::DefaultProxy) {
        promise->addResult(managerProxy.type() != QNetworkProxy::NoProxy);
        promise->finish();
        return promise->future();
    }
    QThreadPool::globalInstance()->start([promise, url] {
        const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
        promise->addResult(!proxies.isEmpty() && proxies.first().type() != QNetworkProxy::NoProxy &&
                           proxies.first().type() != QNetworkProxy::DefaultProxy);
        promise->finish();
    });
    return promise->future();
}

} // namespace

struct RequestService::Impl {
    QNetworkAccessManager *nam = nullptr;
    QString baseUrl;
    QUrl base;
    // Set once an https request has been handed to the network stack: its TLS libraries are loaded then.
    bool tlsInUse = false;
    HostLookupFunction lookup = lookUpHostName;
};

struct RequestService::Prepared {
    QNetworkRequest req;
    QByteArray payload;
    bool hasBody = false;
};

RequestService::RequestService(QObject *parent) : QObject(parent), _d(new Impl) {}

void RequestService::setHostLookup(HostLookupFunction lookup)
{
    _d->lookup = lookup ? std::move(lookup) : HostLookupFunction(lookUpHostName);
}

RequestService &RequestService::instance()
{
    static RequestService *s = new RequestService; // lives for the process
    return *s;
}

void RequestService::init(const QString &baseUrl)
{
    if (!_d->nam)
        _d->nam = new QNetworkAccessManager(this);
    // Redirects stay on the same scheme; TLS errors are never ignored.
    _d->nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    _d->baseUrl = baseUrl;
    while (_d->baseUrl.endsWith(QLatin1Char('/')))
        _d->baseUrl.chop(1);
    _d->base = QUrl(_d->baseUrl);
}

bool RequestService::isInitialized() const { return _d->nam != nullptr; }

QString RequestService::baseUrl() const { return _d->baseUrl; }

QNetworkAccessManager *RequestService::client() const { return _d->nam; }

bool RequestService::isBaseAddress(const QUrl &url) const
{
    const QUrl &b = _d->base;
    if (!b.isValid() || url.scheme().compare(b.scheme(), Qt::CaseInsensitive) != 0 ||
        url.host().compare(b.host(), Qt::CaseInsensitive) != 0 ||
        url.port(url.scheme() == QLatin1String("https") ? 443 : 80) !=
            b.port(b.scheme() == QLatin1String("https") ? 443 : 80))
        return false;
    QString prefix = b.path();
    if (prefix.isEmpty() || prefix == QLatin1String("/"))
        return true;
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    const QString p = url.path();
    return p == b.path() || p.startsWith(prefix);
}

QUrl RequestService::resolve(const QString &path, const Query &query) const
{
    QString full;
    if (isFullAddress(path))
        full = path;
    else
        full = _d->baseUrl + (path.startsWith(QLatin1Char('/')) || path.isEmpty() ? path : QLatin1Char('/') + path);
    if (!query.isEmpty())
        full += (full.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + UrlBuilder::query(query);
    return QUrl(full);
}

bool isNetworkFault(const std::exception &e)
{
    const auto *http = dynamic_cast<const HttpError *>(&e);
    return http && http->networkFault;
}

bool isNetworkFault(const std::exception_ptr &e)
{
    if (!e)
        return false;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &x) {
        return isNetworkFault(x);
    } catch (...) {
    }
    return false;
}

QString RequestService::cut(const QString &text, int limit)
{
    if (text.size() <= limit)
        return text;
    int keep = limit;
    // Never split a surrogate pair.
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QStringLiteral("... [truncated ") + QString::number(text.size() - keep) +
           QStringLiteral(" chars]");
}

QString RequestService::maskedBodyText(const Json &body, bool isRequest) { return bodyTextOf(body, isRequest); }

// Builds and logs one request (the request hook).
RequestService::Prepared RequestService::prepare(const HttpRequest &r, Sent &sent)
{
    if (!_d->nam)
        throw HttpError(QString::fromUtf8("RequestService 尚未初始化"));
    const QUrl url = resolve(r.path, r.query);
    const bool toBase = r.allowSession && isBaseAddress(url);
    const bool full = isFullAddress(r.path);
    sent.toBase = toBase;
    sent.timeoutMs = r.timeoutMs;
    sent.shownPath = full && !isBaseAddress(url) ? maskAddressQuery(r.path) : r.path;
    const QString shownAddress = full ? sent.shownPath : _d->baseUrl + r.path;
    if (hasDotSegment(url)) {
        const QString message = QString::fromUtf8("请求路径含有 \".\" 或 \"..\" 段，已拒绝发送");
        failWithoutAnswer(sent.shownPath, message);
    }

    QNetworkRequest req(url);
    req.setTransferTimeout(r.timeoutMs);
    // The bearer header would go along with a redirect: send() follows those of such a request itself,
    // and only within the REST origin.
    // A file is sent once, to the address it was meant for: a redirect elsewhere would send its bytes again
    // to a host that nobody signed, so a request with a file body follows none.
    if (toBase || !r.bodyFile.isEmpty() || r.form)
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QList<QPair<QByteArray, QByteArray>> headers;

    // Request hook: the token is read at this moment.
    if (toBase) {
        std::optional<QString> token;
        if (auto *storage = Registry::find<StorageService>())
            token = storage->token();
        if (token && !token->isEmpty())
            headers.append({QByteArray("Authorization"), QByteArray("Bearer ") + token->toUtf8()});
    }
    QByteArray payload;
    QString bodyText;
    bool hasBody = false;
    if (r.json) {
        headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
        payload = QByteArray::fromStdString(r.json->dump());
        bodyText = bodyTextOf(*r.json, true);
        hasBody = true;
    } else if (r.form) {
        bodyText = formText(*r.form);
        hasBody = true;
    } else if (!r.bodyFile.isEmpty()) {
        bodyText = QStringLiteral("<file>");
        hasBody = true;
    }
    for (const auto &h : r.headers)
        headers.append(h);
    for (const auto &[name, value] : headers)
        req.setRawHeader(name, value);

    QStringList log{kTop, QStringLiteral("│ 🌐 REQUEST  ") + QString::fromLatin1(r.method) + QStringLiteral("  ") + shownAddress};
    if (!headers.isEmpty()) {
        log << QStringLiteral("│ Headers:");
        for (const auto &[name, value] : headers)
            log << QStringLiteral("│   ") + QString::fromLatin1(name) + QStringLiteral(": ") +
                       (name.compare("Authorization", Qt::CaseInsensitive) == 0 ? QStringLiteral("Bearer ***")
                                                                                 : QString::fromUtf8(value));
    }
    if (!r.query.isEmpty()) {
        log << QStringLiteral("│ Query Params:");
        for (const auto &[k, v] : r.query)
            log << QStringLiteral("│   ") + k + QStringLiteral(": ") + v;
    }
    if (hasBody)
        log << QStringLiteral("│ Body:") << QStringLiteral("│   ") + bodyText;
    log << kBottom;
    Log::line(log.join(QLatin1Char('\n')));
    return Prepared{req, payload, hasBody};
}

// Hands a prepared request to the network stack.
QNetworkReply *RequestService::dispatch(const HttpRequest &r, Prepared &prepared)
{
    QNetworkRequest &req = prepared.req;
    const QByteArray &payload = prepared.payload;
    const bool hasBody = prepared.hasBody;
    if (req.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        _d->tlsInUse = true;
    QNetworkReply *reply = nullptr;
    if (r.form) {
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &[name, value] : r.form->fields) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(uploadName(name)));
            part.setBody(value.toUtf8());
            multi->append(part);
        }
        for (const auto &[name, path] : r.form->files) {
            auto *file = new QFile(path, multi);
            if (!file->open(QIODevice::ReadOnly)) {
                delete multi;
                throw HttpError(QString::fromUtf8("文件不存在: ") + path);
            }
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(uploadName(name), uploadName(path)));
            part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
            part.setBodyDevice(file);
            multi->append(part);
        }
        reply = _d->nam->sendCustomRequest(req, r.method, multi);
        multi->setParent(reply);
    } else if (!r.bodyFile.isEmpty()) {
        auto *file = new QFile(r.bodyFile);
        if (!file->open(QIODevice::ReadOnly)) {
            delete file;
            throw HttpError(QString::fromUtf8("文件不存在: ") + r.bodyFile);
        }
        reply = _d->nam->sendCustomRequest(req, r.method, file);
        file->setParent(reply);
    } else if (hasBody || r.method == "POST" || r.method == "PUT") {
        reply = _d->nam->sendCustomRequest(req, r.method, payload);
    } else {
        reply = _d->nam->sendCustomRequest(req, r.method);
    }
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > kMaxAnswerBytes)
            giveUp(reply, QString::fromUtf8("HTTP 响应过大"));
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxAnswerBytes)
            giveUp(reply, QString::fromUtf8("HTTP 响应过大"));
    });
    return reply;
}

struct RequestService::Answer {
    QByteArray raw;
    Json body;
    bool asJson = false;
    std::optional<QString> text; // the body's text for the log, when read on the pool
};

QCoro::Task<RequestService::Answer> RequestService::readAnswer(QNetworkReply *reply)
{
    Answer a;
    if (reply->property(kFailureProperty).isValid())
        co_return a; // given up: nothing of it is read
    a.raw = reply->readAll();
    a.asJson = declaredJson(reply);
    if (a.raw.size() <= ReadingPool::kOffThreadSize) {
        a.body = decode(a.raw, a.asJson);
        co_return a;
    }
    // A large answer (a long list, a long text) is decoded, and written out for the log, off the UI
    // thread: either takes longer than a turn of the window.
    QFuture<std::shared_ptr<Answer>> read = ReadingPool::run([raw = a.raw, asJson = a.asJson] {
        Answer off;
        off.body = decode(raw, asJson);
        off.text = bodyTextOf(off.body, false);
        return off;
    });
    std::shared_ptr<Answer> done = co_await read;
    a.body = std::move(done->body);
    a.text = std::move(done->text);
    co_return a;
}

// Reads a finished reply: the response hook on 200..299, else the error hook and a throw.
HttpResponse RequestService::finish(QNetworkReply *reply, const Sent &sent, Answer &answer)
{
    const QString &shownPath = sent.shownPath;
    if (const QVariant failure = reply->property(kFailureProperty); failure.isValid()) {
        // Given up while running: a failure like a network error, and nothing of the answer is decoded.
        const QString message = failure.toString();
        failWithoutAnswer(shownPath, message, {}, reply->property(kStalledProperty).toBool());
    }
    HttpResponse res;
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    res.status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    res.raw = std::move(answer.raw);
    const bool asJson = answer.asJson;
    res.body = std::move(answer.body);
    const auto bodyText = [&] { return answer.text ? *answer.text : bodyTextOf(res.body, false); };

    const bool accepted = res.status >= 200 && res.status <= 299 &&
                          (reply->error() == QNetworkReply::NoError ||
                           reply->error() >= QNetworkReply::ContentAccessDenied);
    if (accepted) {
        // Response hook.
        Log::line(QStringList{kTop,
                              QStringLiteral("│ ✅ RESPONSE  ") + QString::number(res.status) + QStringLiteral("  ") + shownPath,
                              QStringLiteral("│ ") + cut(bodyText(), 2000), kBottom}
                      .join(QLatin1Char('\n')));
        checkRestriction(res.body);
        if (sent.toBase)
            emit answered();
        return res;
    }

    // Error hook. The caller gets the Chinese text; the network stack's own words go to the log.
    QString message;
    QString detail;
    bool networkFault = true;
    const auto err = reply->error();
    if (err == QNetworkReply::OperationCanceledError) {
        // Nothing else aborts a reply here: the transfer time-out ran out.
        message = NetworkErrorText::ofTimeout(sent.timeoutMs);
        detail = reply->errorString();
    } else if (res.status != 0 && (res.status < 200 || res.status > 299)) {
        networkFault = false; // the server answered
        message = NetworkErrorText::ofStatus(res.status);
        detail = QStringLiteral("HTTP ") + QString::number(res.status) + QLatin1Char(' ') +
                 reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    } else {
        // No answer, or an accepted status whose transfer broke off.
        message = NetworkErrorText::ofNetworkError(err);
        detail = reply->errorString();
    }
    detail = detail.trimmed();
    QStringList fail{kTop, QStringLiteral("│ ❌ ERROR  ") + (res.status ? QString::number(res.status) : QStringLiteral("N/A")) +
                               QStringLiteral("  ") + shownPath,
                     QStringLiteral("│ ") + message};
    if (!detail.isEmpty())
        fail << QStringLiteral("│ ") + detail;
    if (res.status && !res.raw.isEmpty())
        fail << QStringLiteral("│ ") + cut(bodyText(), 1000);
    fail << kBottom;
    Log::line(fail.join(QLatin1Char('\n')));

    if (res.status == 401 && sent.toBase)
        emit unauthorized();
    if (res.status)
        checkRestriction(res.body);
    std::optional<Json> json;
    if (asJson && !res.body.is_string())
        json = res.body;
    HttpError error(message, res.status, res.raw, std::move(json));
    error.networkFault = networkFault;
    throw error;
}

// The network stack loads its TLS libraries (several MB that stay) as soon as it builds an https request,
// before it even looks up the server's name. Until one has been built, the name is looked up first: a name
// that gives no address fails the request as the network stack would have, without them. That is a name
// not found, and also a look-up that could not ask at all: with no network the resolver answers "temporary
// failure", and the network stack then fails as for a name not found. Through a proxy the name is the
// proxy's to resolve.
QCoro::Task<void> RequestService::checkHostBeforeTls(const QUrl &url, const Sent &sent)
{
    if (_d->tlsInUse || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        co_return;
    const QString host = url.host();
    if (host.isEmpty() || !QHostAddress(host).isNull())
        co_return;
    // Named futures: GCC 12 mishandles temporaries inside co_await expressions.
    QFuture<HostLookup> lookup = _d->lookup(host, sent.timeoutMs);
    const HostLookup found = co_await lookup;
    if (found == HostLookup::Found)
        co_return;
    QString message;
    QString detail;
    if (found == HostLookup::TimedOut) {
        message = NetworkErrorText::ofTimeout(sent.timeoutMs);
        detail = QStringLiteral("Operation canceled");
    } else {
        QFuture<bool> proxied = goesThroughProxy(url, _d->nam->proxy());
        if (co_await proxied)
            co_return;
        message = NetworkErrorText::ofNetworkError(QNetworkReply::HostNotFoundError);
        detail = QStringLiteral("Host %1 not found").arg(host);
    }
    failWithoutAnswer(sent.shownPath, message, detail, true);
}

QCoro::Task<HttpResponse> RequestService::send(HttpRequest r)
{
    for (int redirects = 0;; ++redirects) {
        Sent sent;
        Prepared prepared = prepare(r, sent);
        co_await checkHostBeforeTls(prepared.req.url(), sent);
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(dispatch(r, prepared),
                                                                       [](QNetworkReply *p) { p->deleteLater(); });
        // A file streamed to a storage host that stops taking bytes must not hold its caller (the publish
        // dialog, which cannot close while it publishes) for the whole limit: no byte either way for a
        // minute fails it, and its own limit bounds it as a whole.
        Timer stall;
        Timer whole;
        QMetaObject::Connection sentBytes, gotBytes;
        if (!r.bodyFile.isEmpty()) {
            QNetworkReply *running = reply.get();
            const int stallMs = std::min(kFileStallMs, r.timeoutMs);
            const int wholeMs = r.timeoutMs;
            stall.setCallback([running, stallMs] { giveUp(running, NetworkErrorText::ofTimeout(stallMs), true); });
            whole.setCallback([running, wholeMs] { giveUp(running, NetworkErrorText::ofTimeout(wholeMs), true); });
            stall.start(stallMs);
            whole.start(wholeMs);
            const auto progressed = [&stall, stallMs](qint64, qint64) { stall.start(stallMs); };
            sentBytes = QObject::connect(running, &QNetworkReply::uploadProgress, running, progressed);
            gotBytes = QObject::connect(running, &QNetworkReply::downloadProgress, running, progressed);
        }
        co_await reply.get();
        QObject::disconnect(sentBytes);
        QObject::disconnect(gotBytes);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (!sent.toBase || !redirect || !location.isValid() || redirects >= 10 ||
            reply->property(kFailureProperty).isValid()) {
            Answer answer = co_await readAnswer(reply.get());
            co_return finish(reply.get(), sent, answer);
        }
        // A redirect of a request that carries the session: followed within the REST origin only.
        const QUrl target = reply->url().resolved(location.toUrl());
        if (!sameOrigin(target, _d->base)) {
            const QUrl origin = target.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                                QUrl::RemoveUserInfo);
            const QString message = QString::fromUtf8("重定向到其他来源，已拒绝: ") + origin.toString();
            failWithoutAnswer(sent.shownPath, message);
        }
        // As browsers do: 303, and 301/302 after a POST, continue as GET without a body.
        if (status == 303 || ((status == 301 || status == 302) && r.method == "POST")) {
            r.method = "GET";
            r.json.reset();
            r.form = nullptr;
            r.bodyFile.clear();
        }
        r.path = target.toString(QUrl::FullyEncoded);
        r.query.clear();
    }
}

namespace {
// The request of the plain calls: a method, a path, a query and an optional JSON body. Callers keep it in a
// named local before co_await: GCC 12 mishandles temporaries inside co_await expressions.
HttpRequest plainRequest(const char *method, const QString &path, const Query &query,
                         const std::optional<Json> &body = std::nullopt)
{
    HttpRequest r;
    r.method = method;
    r.path = path;
    r.query = query;
    r.json = body;
    return r;
}
} // namespace

QCoro::Task<Json> RequestService::get(const QString &path, const Query &query)
{
    HttpRequest r = plainRequest("GET", path, query);
    HttpResponse res = co_await send(std::move(r));
    co_return std::move(res.body);
}

QCoro::Task<Json> RequestService::post(const QString &path, const std::optional<Json> &body, const Query &query)
{
    HttpRequest r = plainRequest("POST", path, query, body);
    HttpResponse res = co_await send(std::move(r));
    co_return std::move(res.body);
}

QCoro::Task<Json> RequestService::postForm(const QString &path, const FormData &form, const Query &query)
{
    HttpRequest r = plainRequest("POST", path, query);
    r.form = &form;
    HttpResponse res = co_await send(std::move(r));
    co_return std::move(res.body);
}

QCoro::Task<Json> RequestService::put(const QString &path, const std::optional<Json> &body, const Query &query)
{
    HttpRequest r = plainRequest("PUT", path, query, body);
    HttpResponse res = co_await send(std::move(r));
    co_return std::move(res.body);
}

QCoro::Task<Json> RequestService::del(const QString &path, const std::optional<Json> &body, const Query &query)
{
    HttpRequest r = plainRequest("DELETE", path, query, body);
    HttpResponse res = co_await send(std::move(r));
    co_return std::move(res.body);
}

QCoro::Task<Json> RequestService::uploadFile(const QString &filePath)
{
    FormData form;
    form.files.append({QStringLiteral("file"), filePath});
    Json body = co_await postForm(QString::fromUtf8("/common/uploadFile"), form);
    co_return body;
}

} // namespace qvl
