/*
 * ContactsController runs the contacts tab. At construction it subscribes to session changes, the
 * friend-request badge and realtime frames, then starts loading the remarks and the current
 * category. A list is fetched by runLoad and cached per category in _cache. setContacts then
 * rebuilds the search index, and rebuildRows turns the index and the query into _match and the
 * model's rows. Each coroutine records _generation and a QPointer before it awaits. After the
 * await it stops if the controller is gone or resetForNewSession has bumped the generation. The
 * selection is a copy of one contact and is dropped when the filtered list no longer holds it.
 */
#include "features/contacts/contacts_controller.h"
#include "features/contacts/contacts_controllers.h"

#include "core/session_bootstrap.h"
#include "core/text_bounds.h"
#include "shared/api/im_api.h"
#include "shared/models/conversation_id.h"
#include "shared/services/badge_service.h"
#include "shared/services/opener_service.h"
#include "shared/services/realtime_router.h"
#include "shared/services/registry.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "shared/utils/log.h"

#include <QPointer>

#include <algorithm>

namespace qvl {

namespace {

// One endpoint per category; the final empty return is reached only for a value outside the listed
// cases.
ApiEndpoint<QList<ImContact>> endpointOf(ContactTab tab)
{
    switch (tab) {
    case ContactTab::friends:
        return ImApi::friends();
    case ContactTab::following:
        return ImApi::following();
    case ContactTab::followers:
        return ImApi::followers();
    case ContactTab::ai:
        return ImApi::aiCompanions();
    case ContactTab::official:
        return ImApi::officialAccounts();
    case ContactTab::blocked:
        return ImApi::blocks();
    }
    return {};
}

// The exception's message, read as UTF-8, becomes the text shown in errors and logs.
QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

} // namespace

ContactsController::ContactsController(QObject *parent) : QObject(parent)
{
    // The tab model is told the starting category before anything loads.
    _tabs.setCurrent(int(_tab));
    _sessionWatch = connect(&SessionEvents::instance(), &SessionEvents::generationChanged, this,
                            &ContactsController::resetForNewSession);
    // Only friend-request badge changes are forwarded, so the pendingRequests property re-reads
    // the count.
    _badgeWatch = connect(&BadgeService::findOrCreate(), &BadgeService::countChanged, this,
                          [this](BadgeService::Kind kind, qint64) {
                              if (kind == BadgeService::Kind::FriendRequests)
                                  emit pendingRequestsChanged();
                          });
    // The subscriptions exist before bootstrap is started; bootstrap is not awaited.
    bindRealtime();
    bootstrap();
}

ContactsController::~ContactsController()
{
    // Cuts every subscription made in the constructor and in bindRealtime.
    disconnect(_sessionWatch);
    disconnect(_badgeWatch);
    for (const QMetaObject::Connection &sub : std::as_const(_frameSubs))
        disconnect(sub);
}

void ContactsController::bindRealtime()
{
    RealtimeRouter *router = RealtimeRouter::find();
    // Without a router, lists change only through load, switchTab or ContactsDoor.
    if (!router)
        return;
    // A friend's presence changes the shown and cached lists in place; an answered request and a block,
    // unblock, follow or unfollow change who is listed where, so the current category loads again.
    _frameSubs << connect(router, &RealtimeRouter::presenceChanged, this, [this](const WsMessage &frame) {
        if (const auto update = PresenceUpdate::parse(frame.data))
            applyPresence(*update);
    });
    // Both frames reload the current category through load, which queues behind a fetch already
    // running.
    for (auto frame : {&RealtimeRouter::friendResponse, &RealtimeRouter::relationChanged})
        _frameSubs << connect(router, frame, this, [this] { load(); }); // not awaited
}

std::optional<QList<ImContact>> ContactsController::cached(ContactTab tab) const
{
    // A copy of the cached list; an uncached category gives nullopt, which differs from a cached
    // empty list.
    if (auto it = _cache.constFind(int(tab)); it != _cache.constEnd())
        return *it;
    return std::nullopt;
}

int ContactsController::pendingRequests() const
{
    return int(BadgeService::findOrCreate().count(BadgeService::Kind::FriendRequests));
}

void ContactsController::setQuery(const QString &query)
{
    // An unchanged query emits nothing and does not rebuild the rows.
    if (query == _query)
        return;
    _query = query;
    emit queryChanged();
    rebuildRows();
}

QString ContactsController::emptyText() const
{
    // The first text is for an empty list; the second is for a list the filter emptied.
    return _contacts.isEmpty() ? QStringLiteral("这里还没有人") : QStringLiteral("没有匹配的联系人");
}

QList<ImContact> ContactsController::visible() const
{
    return ContactSearchIndex::contactsAt(_contacts, _match.visible);
}

QList<ContactGroup> ContactsController::grouped() const
{
    return ContactSearchIndex::groupsOf(_contacts, _match.groups);
}

QString ContactsController::selectedName() const
{
    return _selected ? TextBounds::line(ContactDisplay::name(*_selected, _remarks)) : QString();
}

QString ContactsController::selectedNicknameLine() const
{
    // The nickname line shows only when the shown name differs from it, for example when a remark
    // replaces it; otherwise it would repeat the name.
    if (!_selected || _selected->nickname.isEmpty() || _selected->nickname == ContactDisplay::name(*_selected, _remarks))
        return {};
    return QStringLiteral("昵称：") + TextBounds::line(_selected->nickname);
}

QString ContactsController::selectedAvatarLetter() const { return ContactDisplay::avatarLetter(selectedName()); }

QString ContactsController::selectedSlogan() const
{
    // The slogan is optional; when present it is trimmed, then bounded as a block.
    return _selected && _selected->slogan ? TextBounds::block(_selected->slogan->trimmed()) : QString();
}

void ContactsController::setContacts(QList<ImContact> contacts)
{
    _contacts = std::move(contacts);
    // The index and match are rebuilt before contactsChanged, so listeners reading visible() or
    // grouped() see the new list.
    reindex();
    emit contactsChanged();
}

void ContactsController::reindex()
{
    // The index is built from the same list and remarks the rows are read from; rebuildRows
    // asserts the sizes agree.
    _index = ContactSearchIndex(_contacts, _remarks);
    rebuildRows();
}

void ContactsController::rebuildRows()
{
    Q_ASSERT(_index.size() == _contacts.size());
    // Positions in _match index into _contacts, so they stay valid only until the next
    // setContacts.
    _match = _index.match(_query);
    // The pane shows a contact of the list: one the search (or a new answer) no longer lists is dropped.
    if (_selected) {
        const qint64 id = _selected->userId;
        // For example, with Bob selected and the query narrowed so Bob no longer matches, the
        // selection is cleared before the rows are rebuilt, and no row is marked selected.
        const bool listed = std::any_of(_match.visible.cbegin(), _match.visible.cend(),
                                        [&](int i) { return _contacts.at(i).userId == id; });
        if (!listed) {
            _selected.reset();
            emit selectedChanged();
        }
    }
    _list.replaceRows(ContactListModel::rowsOf(_contacts, _index, _match.groups, selectedUserId()));
}

void ContactsController::setLoading(bool loading)
{
    if (loading == _loading)
        return;
    // The signal follows the combined loading(), which also counts the remarks fetch, not the
    // _loading field alone.
    const bool before = this->loading();
    _loading = loading;
    if (this->loading() != before)
        emit loadingChanged();
}

void ContactsController::setError(const QString &error)
{
    if (error == _error)
        return;
    _error = error;
    emit errorChanged();
}

QCoro::Task<void> ContactsController::bootstrap()
{
    QPointer<ContactsController> self(this);
    const int generation = _generation;
    // The remarks come first, so the first list is indexed with remark names.
    co_await loadRemarks();
    if (!self || generation != _generation)
        co_return;
    co_await ensureLoaded(_tab);
}

QCoro::Task<void> ContactsController::loadRemarks()
{
    // At most one remarks fetch per session; _remarksRunning stops a second one from starting
    // beside it.
    if (_remarksLoaded || _remarksRunning)
        co_return;
    QPointer<ContactsController> self(this);
    const int generation = _generation;
    setRemarksRunning(true);
    QString failure;
    QMap<qint64, QString> remarks;
    try {
        remarks = co_await ImApi::require(ImApi::myRemarks());
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    // After a session reset, resetForNewSession has already cleared the running flag, so nothing
    // is touched here.
    if (!self || generation != _generation)
        co_return;
    setRemarksRunning(false);
    // _remarksLoaded stays false, so the next load() tries again.
    if (!failure.isEmpty()) {
        Log::line(QStringLiteral("⚠️ [ContactsController] 加载备注失败: ") + failure);
        co_return;
    }
    _remarks = std::move(remarks);
    _remarksLoaded = true;
    // Names, sections and the selected contact's name follow the remarks.
    reindex();
    emit selectedChanged();
}

QCoro::Task<void> ContactsController::ensureLoaded(ContactTab tab)
{
    // A cached list is shown without a fetch. Otherwise loadList fetches the current category, so
    // callers pass _tab.
    if (auto list = cached(tab)) {
        setContacts(*list);
        co_return;
    }
    co_await loadList();
}

QCoro::Task<void> ContactsController::load()
{
    // A refresh of the same category during its fetch only sets _queued, and runLoad drops it when
    // the tab is unchanged.
    if (_loading) {
        // Another category's fetch runs: this one follows it. The same category's is already on its way.
        _queued = true;
        co_return;
    }
    if (!_remarksLoaded)
        loadRemarks(); // a failed fetch earlier in the session is tried again, beside the list
    co_await loadList();
}

QCoro::Task<void> ContactsController::loadList()
{
    // ensureLoaded reaches this directly, so the guard from load is repeated here.
    if (_loading) {
        _queued = true;
        co_return;
    }
    co_await runLoad(_tab);
}

void ContactsController::setRemarksRunning(bool running)
{
    // loading() depends on the remarks flag only while the current category is uncached, so the
    // signal is emitted only on a real change.
    const bool before = loading();
    _remarksRunning = running;
    if (loading() != before)
        emit loadingChanged();
}

QCoro::Task<void> ContactsController::runLoad(ContactTab tab)
{
    QPointer<ContactsController> self(this);
    const int generation = _generation;
    // _queued is cleared before the await, so only calls made during this fetch can set it.
    setLoading(true);
    setError(QString());
    _queued = false;
    QString failure;
    bool networkFault = false;
    QList<ImContact> list;
    try {
        list = co_await ImApi::require(endpointOf(tab));
    } catch (const std::exception &e) {
        failure = errorText(e);
        networkFault = isNetworkFault(e);
    }
    // If the session changed, resetForNewSession already ended the loading state, so returning
    // here leaves nothing half set.
    if (!self || generation != _generation)
        co_return; // a former session's answer
    // Only the shown category's outcome arms or clears the reload-on-reconnect; a network fault
    // arms it.
    if (_tab == tab) {
        if (failure.isEmpty())
            _heal.succeeded();
        else
            _heal.failed(networkFault);
    }
    if (failure.isEmpty()) {
        // The list is cached even if the user has since switched away, so switching back needs no
        // fetch.
        _cache.insert(int(tab), list);
        if (_tab == tab)
            setContacts(std::move(list));
    } else {
        const QString text = QStringLiteral("加载") + ContactDisplay::label(tab) + QStringLiteral("失败：") + failure;
        Log::line(QStringLiteral("⚠️ [ContactsController] ") + text);
        if (_tab == tab)
            setError(text);
    }
    // The category shown now was chosen during this fetch and is not cached yet: fetch it now.
    const bool next = _queued && _tab != tab && !_cache.contains(int(_tab));
    _queued = false;
    if (next) {
        co_await runLoad(_tab);
        co_return;
    }
    setLoading(false);
    emit loadFinished();
}

QCoro::Task<void> ContactsController::switchTab(ContactTab tab)
{
    if (tab == _tab)
        co_return;
    _tab = tab;
    _tabs.setCurrent(int(tab));
    emit tabChanged();
    // loading() depends on whether the new category is cached, so it may change without
    // setLoading.
    emit loadingChanged(); // the spinner depends on the category's cache
    const bool hadSelection = _selected.has_value();
    _selected.reset();
    if (hadSelection)
        emit selectedChanged();
    setError(QString());
    // The query is cleared without a rebuild here; both branches below end in setContacts, which
    // rebuilds the rows with the empty query.
    if (!_query.isEmpty()) {
        _query.clear();
        emit queryChanged();
    }
    if (!_cache.contains(int(tab)))
        setContacts({}); // the spinner shows until its list arrives
    co_await ensureLoaded(tab);
}

void ContactsController::chooseTab(int index)
{
    // Accepts 0 through the value of ContactTab::blocked; anything else is ignored.
    if (index < 0 || index > int(ContactTab::blocked))
        return;
    switchTab(ContactTab(index));
}

void ContactsController::select(const std::optional<ImContact> &contact)
{
    const qint64 before = selectedUserId();
    _selected = contact;
    const qint64 now = selectedUserId();
    // Only the previously selected row and the newly selected row are updated, by user id, and
    // only their selected role.
    if (before != now) {
        _list.updateRow(before, [](ContactRow &r) { r.selected = false; }, {ContactListModel::SelectedRole});
        _list.updateRow(now, [](ContactRow &r) { r.selected = true; }, {ContactListModel::SelectedRole});
    }
    // Emitted even when the id is unchanged, because the copied contact's data may differ.
    emit selectedChanged();
}

void ContactsController::selectUser(qint64 userId)
{
    // Searches the unfiltered current list; an unknown id leaves the selection as it is.
    for (const ImContact &c : _contacts)
        if (c.userId == userId) {
            select(c);
            return;
        }
}

void ContactsController::unblockSelected()
{
    if (_selected)
        unblock(*_selected);
}

void ContactsController::openChatWithSelected()
{
    if (_selected)
        openChat(*_selected);
}

QCoro::Task<void> ContactsController::unblock(ImContact contact)
{
    const qint64 id = contact.userId;
    // One request per user at a time; unblocking() is true while any is pending.
    if (_unblocking.contains(id))
        co_return; // a second click while the first request runs
    QPointer<ContactsController> self(this);
    const int generation = _generation;
    _unblocking.insert(id);
    emit unblockingChanged();
    bool ok = false;
    QString failure;
    try {
        ok = co_await ImApi::unblockUser(id);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    // The pending mark and the toasts are handled in any session, but the lists change only if the
    // session is unchanged.
    if (!self)
        co_return;
    _unblocking.remove(id);
    emit unblockingChanged();
    if (!failure.isEmpty()) {
        Toast::error(QStringLiteral("移除失败：") + failure);
        co_return;
    }
    if (!ok) {
        Toast::error(QStringLiteral("移除失败，请稍后重试"));
        co_return;
    }
    if (generation == _generation) {
        const int blocked = int(ContactTab::blocked);
        // The cached blocked list is pruned too, so returning to that tab does not show the user
        // again.
        if (auto it = _cache.find(blocked); it != _cache.end())
            it->removeIf([id](const ImContact &c) { return c.userId == id; });
        if (_tab == ContactTab::blocked) {
            QList<ImContact> rest = _contacts;
            rest.removeIf([id](const ImContact &c) { return c.userId == id; });
            setContacts(std::move(rest));
        }
        if (selectedUserId() == id)
            select(std::nullopt);
    }
    Toast::success(QStringLiteral("已移出黑名单"));
}

QCoro::Task<void> ContactsController::openChat(ImContact contact)
{
    // userStatus 1 is the same cancelled state that selectedCancelled reports.
    if (contact.userStatus == 1) {
        Toast::error(QStringLiteral("该用户已注销，无法聊天"));
        co_return;
    }
    // A missing stored user id becomes 0 and is refused along with negative ids.
    const qint64 self = StorageService::to().userId().value_or(0);
    if (self <= 0) {
        Toast::error(QStringLiteral("登录状态异常，请重新登录"));
        co_return;
    }
    const QString id = ConversationId::single(self, contact.userId);
    if (id.isEmpty() || contact.userId == self) { // no chat with oneself either
        Toast::error(QStringLiteral("联系人信息异常，无法发起会话"));
        co_return;
    }
    ImConversation conversation;
    conversation.conversationId = id;
    conversation.type = 1;
    conversation.targetUserId = contact.userId;
    // The conversation takes the remark-aware name and the contact's presence as copied at this
    // moment.
    conversation.name = ContactDisplay::name(contact, _remarks);
    conversation.avatar = contact.avatar;
    conversation.targetIsOnline = contact.isOnline;
    conversation.userStatus = contact.userStatus;
    OpenerService::instance().openChat(conversation);
}

void ContactsController::applyPresence(const PresenceUpdate &update)
{
    QList<int> rows;
    // Counts changes in the shown list, then adds the changes in every cached list.
    int changed = PresenceUpdate::applyToContacts(_contacts, update, &rows);
    for (auto it = _cache.begin(); it != _cache.end(); ++it)
        changed += PresenceUpdate::applyToContacts(*it, update);
    // _selected is a separate copy, so its presence is updated here on its own.
    if (_selected && _selected->userId == update.userId && _selected->isOnline != update.online) {
        _selected->isOnline = update.online;
        emit selectedChanged();
    }
    // When no list changed, no row is updated.
    if (changed == 0)
        return;
    _list.updateRow(
        update.userId, [&](ContactRow &r) { r.contact.isOnline = update.online; },
        {ContactListModel::OnlineDotRole});
}

void ContactsController::resetForNewSession()
{
    // The generation is bumped first, so any fetch still awaiting drops its answer.
    ++_generation;
    _cache.clear();
    _queued = false;
    _remarksLoaded = false;
    _remarksRunning = false;
    _remarks.clear();
    // Rebuilds the index for the old list with no remarks, keeping the index and the list in step
    // until setContacts below.
    reindex();
    _unblocking.clear();
    emit unblockingChanged();
    // An in-flight runLoad returns early after the reset without clearing _loading, so it is
    // cleared here.
    setLoading(false);
    _selected.reset();
    emit selectedChanged();
    setContacts({});
    bootstrap();
}

FriendRequestsController *ContactsController::openFriendRequests()
{
    // Hands off to the singleton, which starts the load before returning the controller.
    return ContactsControllers::instance().openFriendRequests();
}

} // namespace qvl
