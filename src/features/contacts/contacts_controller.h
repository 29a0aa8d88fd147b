// The contacts tab: six categories of people, remarks, the filter and the selected contact.
//
// Lists are fetched lazily per category and kept in a cache until the next load of that category or the
// next session. One fetch runs at a time; a category chosen meanwhile is loaded right after it. A failed
// fetch is not cached: the tab shows the error with "重试". Answers of a former session are dropped.
#pragma once

#include "features/contacts/contact_display.h"
#include "features/contacts/contact_list_model.h"
#include "features/contacts/contact_search_index.h"
#include "features/contacts/friend_requests_controller.h"
#include "shared/models/presence_update.h"
#include "shared/services/connection_return.h"
#include "shared/utils/id_key.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <optional>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace qvl {

class ContactsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("found or created through the registry")
    Q_PROPERTY(int tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(bool blockedTab READ blockedTab NOTIFY tabChanged)
    Q_PROPERTY(qvl::ContactListModel *list READ list CONSTANT)
    Q_PROPERTY(qvl::ContactTabListModel *tabs READ tabs CONSTANT)
    Q_PROPERTY(int contactCount READ contactCount NOTIFY contactsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int pendingRequests READ pendingRequests NOTIFY pendingRequestsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY contactsChanged)
    // The selected contact, as it was when selected (presence excepted).
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedUserKey READ selectedUserKey NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedIdText READ selectedIdText NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedNicknameLine READ selectedNicknameLine NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedAvatar READ selectedAvatar NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedAvatarLetter READ selectedAvatarLetter NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedSlogan READ selectedSlogan NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedStatusText READ selectedStatusText NOTIFY selectedChanged)
    Q_PROPERTY(bool selectedCancelled READ selectedCancelled NOTIFY selectedChanged)
    Q_PROPERTY(bool selectedOnline READ selectedOnline NOTIFY selectedChanged)
    Q_PROPERTY(bool unblocking READ unblocking NOTIFY unblockingChanged)
public:
    explicit ContactsController(QObject *parent = nullptr);
    ~ContactsController() override;

    int tab() const { return int(_tab); }
    bool blockedTab() const { return _tab == ContactTab::blocked; }
    ContactTab currentTab() const { return _tab; }
    ContactListModel *list() { return &_list; }
    ContactTabListModel *tabs() { return &_tabs; }
    // The current category's list, unfiltered.
    const QList<ImContact> &contacts() const { return _contacts; }
    int contactCount() const { return int(_contacts.size()); }
    const QMap<qint64, QString> &remarks() const { return _remarks; }
    bool remarksLoaded() const { return _remarksLoaded; }
    bool isCached(ContactTab tab) const { return _cache.contains(int(tab)); }
    std::optional<QList<ImContact>> cached(ContactTab tab) const;
    // A list fetch runs, or the first remarks of the session come before the list.
    bool loading() const { return _loading || (_remarksRunning && !_cache.contains(int(_tab))); }
    QString error() const { return _error; }
    QString query() const { return _query; }
    void setQuery(const QString &query);
    int pendingRequests() const;
    // "没有匹配的联系人" when the filter removed everyone, else "这里还没有人".
    QString emptyText() const;

    // The filter applied to the current list, and the letter sections of the result (as of the last
    // keystroke, list or remarks change).
    QList<ImContact> visible() const;
    QList<ContactGroup> grouped() const;

    const std::optional<ImContact> &selected() const { return _selected; }
    bool hasSelection() const { return _selected.has_value(); }
    qint64 selectedUserId() const { return _selected ? _selected->userId : 0; }
    QString selectedUserKey() const { return IdKey::of(selectedUserId()); }
    // "ID：<id>"
    QString selectedIdText() const { return QStringLiteral("ID：") + QString::number(selectedUserId()); }
    QString selectedName() const;
    QString selectedNicknameLine() const;
    QString selectedAvatar() const { return _selected ? _selected->avatar : QString(); }
    QString selectedAvatarLetter() const;
    QString selectedSlogan() const;
    QString selectedStatusText() const { return _selected ? ContactDisplay::statusText(*_selected) : QString(); }
    bool selectedCancelled() const { return _selected && _selected->userStatus == 1; }
    bool selectedOnline() const { return _selected && ContactDisplay::showsOnlineDot(*_selected); }
    bool unblocking() const { return !_unblocking.isEmpty(); }

    // Fetches the remarks once per session; a failure is logged and tried again later.
    QCoro::Task<void> loadRemarks();
    // Fetches the current category's list (the page's "刷新" and "重试").
    QCoro::Task<void> load();
    QCoro::Task<void> switchTab(ContactTab tab);
    void select(const std::optional<ImContact> &contact);
    QCoro::Task<void> unblock(ImContact contact);
    QCoro::Task<void> openChat(ImContact contact);
    // Applies an online/offline change to the shown list and every cached one.
    void applyPresence(const PresenceUpdate &update);

    // The page's calls: ids, not rows.
    Q_INVOKABLE void reload() { load(); }
    Q_INVOKABLE void chooseTab(int index);
    void selectUser(qint64 userId);
    // The same for a view, which has the id as its key (IdKey).
    Q_INVOKABLE void selectUserByKey(const QString &userKey) { selectUser(IdKey::idOf(userKey)); }
    Q_INVOKABLE void unblockSelected();
    Q_INVOKABLE void openChatWithSelected();
    // The shell's friend-requests controller, its load started: what the "新的朋友" dialog is handed.
    Q_INVOKABLE qvl::FriendRequestsController *openFriendRequests();

signals:
    void tabChanged();
    void contactsChanged();
    void loadingChanged();
    void errorChanged();
    void queryChanged();
    void pendingRequestsChanged();
    void selectedChanged();
    void unblockingChanged();
    // Every load has ended (tests and the page's first frame).
    void loadFinished();

private:
    // Presence, answered requests and relation changes from the realtime router.
    void bindRealtime();
    QCoro::Task<void> bootstrap();
    QCoro::Task<void> ensureLoaded(ContactTab tab);
    QCoro::Task<void> loadList();
    QCoro::Task<void> runLoad(ContactTab tab);
    void setRemarksRunning(bool running);
    void resetForNewSession();
    void setContacts(QList<ImContact> contacts);
    // The search index follows the list and the remarks; the rows follow the index and the query.
    void reindex();
    void rebuildRows();
    void setLoading(bool loading);
    void setError(const QString &error);

    ContactTab _tab = ContactTab::friends;
    QList<ImContact> _contacts;
    QMap<qint64, QString> _remarks;
    bool _loading = false;
    QString _error;
    QString _query;
    ContactSearchIndex _index;
    ContactSearchIndex::Match _match;
    std::optional<ImContact> _selected;
    QHash<int, QList<ImContact>> _cache; // by category index
    bool _remarksLoaded = false;
    bool _remarksRunning = false;
    // A category chosen while another one's fetch ran: fetched once that one ends.
    bool _queued = false;
    // One more for each session; an answer begun in another is dropped.
    int _generation = 0;
    QSet<qint64> _unblocking;
    ContactListModel _list;
    ContactTabListModel _tabs;
    QMetaObject::Connection _sessionWatch;
    QMetaObject::Connection _badgeWatch;
    QList<QMetaObject::Connection> _frameSubs;
    // The shown category failed for a network fault: it loads again when the connection returns.
    ReloadOnReturn _heal{this, [this] { load(); }};
};

} // namespace qvl
