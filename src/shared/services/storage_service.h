// The one service through which the application keeps small values across runs.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

namespace qvl {

class KeyValueStore;
class SecretStore;

// The in-memory _token is the authority for user_token; every other key is stored in
// KeyValueStore, and the token key never is.
class StorageService : public QObject {
    Q_OBJECT
    Q_PROPERTY(int onlineStatus READ onlineStatusValue NOTIFY onlineStatusChanged)
public:
    // Folders default to the documents folder (store) and the application-support folder (token).
    explicit StorageService(const QString &documentsDir = QString(), const QString &supportDir = QString(),
                            QObject *parent = nullptr);
    // Defined in the source file, where KeyValueStore and SecretStore are complete types, so the
    // unique_ptr members can be destroyed.
    ~StorageService() override;

    // Resolves the instance held by the Registry.
    static StorageService &to();

    // Opens the store once; a second call throws.
    QCoro::Task<StorageService *> init();

    // Each getter gives nothing before init() or for an unset key. A value of the wrong JSON type
    // is logged and also reads as unset.
    std::optional<QString> getString(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    QCoro::Task<void> setString(const QString &key, const QString &value);
    QCoro::Task<void> setInt(const QString &key, qint64 value);
    QCoro::Task<void> remove(const QString &key);

    // Served from memory, not from disk.
    std::optional<QString> token() const { return getString(QStringLiteral("user_token")); }
    std::optional<qint64> userId() const { return getInt(QStringLiteral("user_id")); }
    std::optional<QString> userPhone() const { return getString(QStringLiteral("user_phone")); }
    std::optional<QString> userAvatar() const { return getString(QStringLiteral("user_id_avatar")); }
    std::optional<QString> userNickName() const { return getString(QStringLiteral("user_id_nickName")); }
    std::optional<QString> deviceId() const { return getString(QStringLiteral("device_id")); }
    std::optional<QString> chatCacheOwner() const { return getString(QStringLiteral("chat_cache_owner")); }
    // Unset values fall back to these defaults: auth level 0, teenager mode 0, online status 1.
    qint64 authLevel() const { return getInt(QStringLiteral("auth_level")).value_or(0); }
    qint64 teenagerMode() const { return getInt(QStringLiteral("teenager_mode")).value_or(0); }
    qint64 onlineStatus() const { return getInt(QStringLiteral("online_status")).value_or(1); }
    // The value cached by init(). Writing online_status through setInt changes neither this value
    // nor the signal.
    int onlineStatusValue() const { return int(_onlineStatus); }
    bool isLoggedIn() const;

    // Goes to the secret store; the value stays valid in memory even if the disk write fails.
    QCoro::Task<void> saveToken(const QString &token) { return setString(QStringLiteral("user_token"), token); }
    QCoro::Task<void> saveUserId(qint64 id) { return setInt(QStringLiteral("user_id"), id); }
    QCoro::Task<void> saveUserPhone(const QString &v) { return setString(QStringLiteral("user_phone"), v); }
    QCoro::Task<void> saveUserAvatar(const QString &v) { return setString(QStringLiteral("user_id_avatar"), v); }
    QCoro::Task<void> saveUserNickName(const QString &v) { return setString(QStringLiteral("user_id_nickName"), v); }
    QCoro::Task<void> setDeviceId(const QString &v) { return setString(QStringLiteral("device_id"), v); }
    QCoro::Task<void> setChatCacheOwner(const QString &v) { return setString(QStringLiteral("chat_cache_owner"), v); }

    // Removes user_token, user_id, user_info and auth_level, in this order.
    QCoro::Task<void> clearAuth();

    // Writes what is pending to disk now (the window save on close).
    void flushNow();

    // Null before init(); the service keeps ownership.
    KeyValueStore *store() const { return _store.get(); }
    QString storePath() const;
    QString tokenPath() const;

signals:
    void onlineStatusChanged();

private:
    // Exact, case-sensitive match.
    static bool isTokenKey(const QString &key) { return key == QLatin1String("user_token"); }
    void migrateClearToken();

    // Empty means the AppPaths default chosen in init().
    QString _documentsDir;
    QString _supportDir;
    std::unique_ptr<KeyValueStore> _store;
    std::unique_ptr<SecretStore> _secret;
    // Filled by init() from the secret store or the migrated store value; empty when there is no
    // session.
    std::optional<QString> _token;
    // Holds the default of 1 until init() reads the stored value.
    qint64 _onlineStatus = 1;
};

} // namespace qvl
