/*
 * Keeps small values in a key–value file in the documents folder, with the session token kept
 * apart in a SecretStore in the support folder. init() opens both and reads the token into memory.
 * It then moves any clear-text token left in the store file over to the secret store. After init,
 * every access to the key user_token goes to that in-memory copy and the secret store, never to
 * the store file. Before init(), every getter gives nothing and every setter does nothing.
 */
#include "storage_service.h"

#include "shared/services/registry.h"
#include "key_value_store.h"
#include "secret_store.h"
#include "shared/utils/app_paths.h"
#include "shared/utils/json_reader.h"
#include "shared/utils/log.h"

namespace qvl {

namespace {
const char *kStoreFile = "qvl_store.json";
const char *kTokenFile = "session.token";

void warnType(const QString &key, const char *expected)
{
    Log::line(QString::fromUtf8("⚠️ [Storage] 键 %1 的类型不是%2，按未设置处理").arg(key, QString::fromUtf8(expected)));
}
} // namespace

StorageService::StorageService(const QString &documentsDir, const QString &supportDir, QObject *parent)
    : QObject(parent), _documentsDir(documentsDir), _supportDir(supportDir)
{
}

StorageService::~StorageService() = default;

StorageService &StorageService::to() { return Registry::to<StorageService>(); }

QCoro::Task<StorageService *> StorageService::init()
{
    if (_store)
        throw std::logic_error("StorageService.init called twice");
    const QString docs = _documentsDir.isEmpty() ? AppPaths::documentsDir() : _documentsDir;
    const QString support = _supportDir.isEmpty() ? AppPaths::supportDir() : _supportDir;
    // An empty folder yields an empty path; SecretStore then reads nothing and refuses writes.
    _store = std::make_unique<KeyValueStore>(docs.isEmpty() ? QString() : docs + QLatin1Char('/') + QLatin1String(kStoreFile));
    _secret = std::make_unique<SecretStore>(support.isEmpty() ? QString() : support + QLatin1Char('/') + QLatin1String(kTokenFile));
    // Read before the migration, which may replace it with the token found in the store file.
    _token = _secret->read();
    migrateClearToken();
    // Cached for the property; the default of 1 applies when the key is unset.
    _onlineStatus = onlineStatus();
    emit onlineStatusChanged();
    co_return this;
}

void StorageService::migrateClearToken()
{
    // Older versions kept the token in the store file itself.
    const auto *clear = _store->value("user_token");
    // No old key means nothing to migrate.
    if (!clear)
        return;
    if (clear->is_string()) {
        const QString token = QString::fromStdString(clear->get<std::string>());
        // If the secret store refuses the write, the token stays in the store file and is used
        // from memory for this run.
        if (!_secret->write(token)) {
            Log::line(QString::fromUtf8("⚠️ [Storage] 无法迁移登录凭据，暂留原处"));
            _token = token;
            return;
        }
        _token = token;
    }
    // A non-string value under the old key is dropped without being used.
    _store->erase("user_token");
    _store->flush();
}

QString StorageService::storePath() const { return _store ? _store->path() : QString(); }

QString StorageService::tokenPath() const { return _secret ? _secret->path() : QString(); }

std::optional<QString> StorageService::getString(const QString &key) const
{
    if (!_store)
        return std::nullopt;
    // The token is answered from memory, so a stale copy in the store file is never read.
    if (isTokenKey(key))
        return _token;
    const auto *v = _store->value(key.toStdString());
    // A JSON null counts as unset, without a warning.
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_string()) {
        warnType(key, "文本");
        return std::nullopt;
    }
    return QString::fromStdString(v->get<std::string>());
}

std::optional<qint64> StorageService::getInt(const QString &key) const
{
    if (!_store)
        return std::nullopt;
    if (isTokenKey(key)) {
        // The token is text: asking for it as an integer always gives nothing, with a warning only
        // when a token exists.
        if (_token)
            warnType(key, "整数");
        return std::nullopt;
    }
    const auto *v = _store->value(key.toStdString());
    if (!v || v->is_null())
        return std::nullopt;
    // Not an integer, or beyond 64 bits.
    const std::optional<qint64> n = JsonValue::integer(*v);
    if (!n)
        warnType(key, "整数");
    return n;
}

QCoro::Task<void> StorageService::setString(const QString &key, const QString &value)
{
    if (!_store)
        co_return;
    if (isTokenKey(key)) {
        // Memory is updated even if the disk write fails, so the token still holds until the
        // process exits.
        _token = value;
        if (!_secret->write(value))
            Log::line(QString::fromUtf8("⚠️ [Storage] 登录凭据写入失败，仅在本次运行内有效"));
        co_return;
    }
    _store->write(key.toStdString(), value.toStdString());
    co_return;
}

QCoro::Task<void> StorageService::setInt(const QString &key, qint64 value)
{
    // The token cannot be set as an integer; the call is silently ignored.
    if (!_store || isTokenKey(key))
        co_return;
    _store->write(key.toStdString(), value);
    co_return;
}

QCoro::Task<void> StorageService::remove(const QString &key)
{
    if (!_store)
        co_return;
    if (isTokenKey(key)) {
        // Clears both the in-memory copy and the file, so getString returns nothing at once.
        _token.reset();
        _secret->remove();
        co_return;
    }
    _store->erase(key.toStdString());
    co_return;
}

bool StorageService::isLoggedIn() const
{
    const auto t = token();
    // A stored empty string counts as logged out.
    return t && !t->isEmpty();
}

QCoro::Task<void> StorageService::clearAuth()
{
    co_await remove(QString::fromUtf8("user_token"));
    co_await remove(QString::fromUtf8("user_id"));
    co_await remove(QString::fromUtf8("user_info"));
    co_await remove(QString::fromUtf8("auth_level"));
}

void StorageService::flushNow()
{
    if (_store)
        _store->flush();
}

} // namespace qvl
