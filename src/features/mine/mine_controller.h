// The mine tab: the signed-in user's profile (from the store, then from the backend), the three own lists
// (posts, collected, liked) with paging and a cache per list, the profile editors and logout.
#pragma once

#include "shared/services/connection_return.h"
#include "core/post_list_model.h"
#include "shared/models/dynamic_model.h"
#include "shared/utils/id_key.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

class QQmlEngine;
class QJSEngine;

namespace qvl {

class MineController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("found or created through MineControllers")
    Q_PROPERTY(int tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(qvl::PostListModel *items READ itemModel CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY itemsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY loadingMoreChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY tabChanged)
    // What the shown list's failure says failed.
    Q_PROPERTY(QString failureWhat READ failureWhat NOTIFY tabChanged)
    // The server's profile (gender, birthday, signature): on its way, shown, or failed.
    Q_PROPERTY(ProfileState profileState READ profileState NOTIFY profileChanged)
    // Whether a row shows a value the client holds (from the server's profile or an edit it accepted),
    // rather than that the profile loads or failed.
    Q_PROPERTY(bool sexKnown READ sexKnown NOTIFY profileChanged)
    Q_PROPERTY(bool birthdayKnown READ birthdayKnown NOTIFY profileChanged)
    Q_PROPERTY(bool sloganKnown READ sloganKnown NOTIFY profileChanged)
    Q_PROPERTY(QString nicknameInput READ nicknameInput WRITE setNicknameInput NOTIFY nicknameInputChanged)
    Q_PROPERTY(QString birthdayInput READ birthdayInput WRITE setBirthdayInput NOTIFY birthdayInputChanged)
    Q_PROPERTY(QString sloganInput READ sloganInput WRITE setSloganInput NOTIFY sloganInputChanged)
    Q_PROPERTY(int nicknameCount READ nicknameCount NOTIFY nicknameInputChanged)
    Q_PROPERTY(int sloganCount READ sloganCount NOTIFY sloganInputChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString nickname READ nickname NOTIFY profileChanged)
    Q_PROPERTY(QString avatar READ avatar NOTIFY profileChanged)
    Q_PROPERTY(QString phone READ phone NOTIFY profileChanged)
    Q_PROPERTY(qint64 userId READ userId NOTIFY profileChanged)
    Q_PROPERTY(qint64 authLevel READ authLevel NOTIFY profileChanged)
    Q_PROPERTY(QString sex READ sex NOTIFY profileChanged)
    Q_PROPERTY(QString birthday READ birthday NOTIFY profileChanged)
    Q_PROPERTY(QString slogan READ slogan NOTIFY profileChanged)
    // The card's texts.
    Q_PROPERTY(QString displayName READ displayName NOTIFY profileChanged)
    Q_PROPERTY(QString idText READ idText NOTIFY profileChanged)
    Q_PROPERTY(QString maskedPhone READ maskedPhone NOTIFY profileChanged)
    Q_PROPERTY(QString authText READ authText NOTIFY profileChanged)
    Q_PROPERTY(QString sexText READ sexText NOTIFY profileChanged)
    Q_PROPERTY(QString birthdayText READ birthdayText NOTIFY profileChanged)
    Q_PROPERTY(QString sloganText READ sloganText NOTIFY profileChanged)
    Q_PROPERTY(QString currentSex READ currentSex NOTIFY profileChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QStringList tabLabels READ tabLabels CONSTANT)
    // The gender editor's chips in order: {label, code}.
    Q_PROPERTY(QVariantList genderChoices READ genderChoices CONSTANT)
public:
    enum Tab { Dynamic = 0, Collect = 1, Liked = 2 };
    Q_ENUM(Tab)
    enum ProfileState { ProfileLoading, ProfileLoaded, ProfileFailed };
    Q_ENUM(ProfileState)
    static constexpr int kPageSize = 10;

    explicit MineController(QObject *parent = nullptr);
    ~MineController() override; // the close hook

    void onInit();
    void onClose();

    void refreshProfile();
    QCoro::Task<void> loadProfileFromServer();
    QCoro::Task<void> load();
    QCoro::Task<void> loadNextPage();
    QCoro::Task<void> switchTab(Tab tab);
    // A post of the user's was published: the own list is fetched again, now when it is shown, else when
    // it is next shown.
    void ownPostPublished();
    QCoro::Task<void> deleteDynamic(DynamicItem post);
    QCoro::Task<void> logout();
    QCoro::Task<void> toggleLike(DynamicItem post);
    QCoro::Task<void> toggleCollect(DynamicItem post);

    Q_INVOKABLE void prepareEditNickname();
    Q_INVOKABLE void prepareEditSlogan();
    Q_INVOKABLE void prepareEditBirthday();
    // The nickname and signature fields' edits: stopped at 8 and 32 characters; a field whose text went
    // beyond is given the kept text back.
    Q_INVOKABLE void editNickname(const QString &text);
    Q_INVOKABLE void editSlogan(const QString &text);
    QCoro::Task<bool> saveNickname();
    QCoro::Task<bool> saveSlogan();
    QCoro::Task<bool> saveBirthday();
    QCoro::Task<bool> saveGender(QString code);

    // For the views: the same operations without awaiting; a save ends with saved(editor, ok). "刷新" and
    // "重试" also ask for the server's profile again when it failed.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void loadMore() { loadNextPage(); }
    Q_INVOKABLE void showTab(int tab);
    void deletePost(qint64 id);
    void likePost(qint64 id);
    void collectPost(qint64 id);
    // The same for the views, which have a post's id as its key (IdKey).
    Q_INVOKABLE void deletePostByKey(const QString &postKey) { deletePost(IdKey::idOf(postKey)); }
    Q_INVOKABLE void likePostByKey(const QString &postKey) { likePost(IdKey::idOf(postKey)); }
    Q_INVOKABLE void collectPostByKey(const QString &postKey) { collectPost(IdKey::idOf(postKey)); }
    Q_INVOKABLE void requestLogout() { logout(); }
    Q_INVOKABLE void save(const QString &editor, const QString &genderCode = QString());

    int tab() const { return _tab; }
    PostListModel *itemModel() { return &_items; }
    QList<DynamicItem> items() const;
    bool empty() const { return _items.count() == 0; }
    // The shown list's paging, the list's own.
    bool loading() const { return _items.loadingFirstPage(); }
    bool loadingMore() const { return _items.loadingMore(); }
    bool hasMore() const { return _items.hasMore(); }
    QString error() const { return _items.error(); }
    // The page the next further page asks for.
    int page() const { return _items.pagesLoaded() + 1; }
    QString emptyText() const;
    QString failureWhat() const;
    ProfileState profileState() const { return _profileState; }
    bool sexKnown() const { return _held & HeldSex; }
    bool birthdayKnown() const { return _held & HeldBirthday; }
    bool sloganKnown() const { return _held & HeldSlogan; }
    QString nicknameInput() const { return _nicknameInput; }
    QString birthdayInput() const { return _birthdayInput; }
    QString sloganInput() const { return _sloganInput; }
    void setNicknameInput(const QString &v);
    void setBirthdayInput(const QString &v);
    void setSloganInput(const QString &v);
    int nicknameCount() const;
    int sloganCount() const;
    bool saving() const { return _saving; }
    QString nickname() const { return _nickname; }
    // The stored address when it may load (http or https), else "" (the placeholder).
    QString avatar() const;
    QString phone() const { return _phone; }
    qint64 userId() const { return _userId; }
    qint64 authLevel() const { return _authLevel; }
    QString sex() const { return _sex; }
    QString birthday() const { return _birthday; }
    QString slogan() const { return _slogan; }
    QString currentSex() const;
    QString maskedPhone() const;
    QString displayName() const;
    QString idText() const { return QStringLiteral("ID：") + QString::number(_userId); }
    QString authText() const;
    QString sexText() const;
    QString birthdayText() const;
    QString sloganText() const;
    QString versionText() const;
    QStringList tabLabels() const;
    static QVariantList genderChoices();
    bool hasCache(Tab tab) const { return _cache.contains(tab); }

signals:
    void tabChanged();
    void itemsChanged();
    void loadingChanged();
    void loadingMoreChanged();
    void hasMoreChanged();
    void errorChanged();
    void nicknameInputChanged();
    void birthdayInputChanged();
    void sloganInputChanged();
    void savingChanged();
    void profileChanged();
    void saved(const QString &editor, bool ok);

private:
    // The profile's rows, as bits.
    enum Held { HeldSex = 1, HeldBirthday = 2, HeldSlogan = 4, HeldAll = 7 };

    QCoro::Task<PostListModel::Page> fetchPage(int page);
    // An edit the backend accepted: its row shows the value; after a failed profile the rest is asked again.
    void holdEdit(Held field);
    QString pendingOr(Held field, const QString &value) const;
    void setFlag(bool &field, bool value, void (MineController::*signal)());
    void onGeneration();
    QCoro::Task<bool> saveText(QString validation, QString value, bool slogan);
    const DynamicItem *findPost(qint64 id) const { return _items.find(id); }

    Tab _tab = Dynamic;
    PostListModel _items;
    QString _nicknameInput;
    QString _birthdayInput;
    QString _sloganInput;
    bool _saving = false;
    QHash<int, QList<DynamicItem>> _cache;
    QString _nickname;
    QString _avatar;
    QString _phone;
    qint64 _userId = 0;
    qint64 _authLevel = 0;
    QString _sex = QStringLiteral("0");
    QString _birthday;
    QString _slogan;
    ProfileState _profileState = ProfileLoading;
    // The rows whose value the client holds, and those edited since the profile on its way was asked
    // for (its older values do not replace them).
    int _held = 0;
    int _editedSinceAsked = 0;
    QMetaObject::Connection _sessionWorker;
    // Grows with each session change; an answer that started in another generation is dropped.
    int _generation = 0;
    // The own posts' first page failed for a network fault: the tab loads again (the profile with it)
    // when the connection returns.
    ReloadOnReturn _heal{this, [this] {
        loadProfileFromServer();
        load();
    }};
};

// What the mine page asks for: the registered controller, else a new one registered now.
class MineControllers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static MineControllers *create(QQmlEngine *, QJSEngine *);
    Q_INVOKABLE qvl::MineController *mine();

private:
    explicit MineControllers(QObject *parent = nullptr) : QObject(parent) {}
};

} // namespace qvl
