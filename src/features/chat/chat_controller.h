// The conversation list of the chat tab, and the one way other tabs open a chat.
//
// Loads the list from the local chat cache, then from the backend; reloads it 300 ms after the last of a
// burst of realtime events, and at least once a second while the burst goes on; marks conversations read, pins, mutes and deletes them; writes the unread total
// to the badge service; and follows the partners' presence and the group mentions. One instance at a time,
// found by type in the registry; deleting it cancels its timer and subscriptions, and a request still in
// flight completes unseen.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

#include "features/chat/conversation_list_model.h"
#include "shared/models/im_models.h"
#include "shared/services/ws_message.h"
#include "shared/utils/clock.h"

namespace qvl {

class ChatController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("found or created through the registry")
    Q_PROPERTY(qvl::ConversationListModel *conversations READ conversations CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(qint64 unreadTotal READ unreadTotal NOTIFY unreadTotalChanged)
    Q_PROPERTY(bool wsReady READ wsReady NOTIFY wsReadyChanged)
    Q_PROPERTY(ListState listState READ listState NOTIFY listStateChanged)
    // The selection, as the record was when it was selected (the detail header shows that snapshot).
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedAvatar READ selectedAvatar NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedAvatarLetter READ selectedAvatarLetter NOTIFY selectedChanged)
    Q_PROPERTY(bool selectedIsGroup READ selectedIsGroup NOTIFY selectedChanged)
    Q_PROPERTY(qint64 selectedPartnerId READ selectedPartnerId NOTIFY selectedChanged)
    Q_PROPERTY(bool selectedOnline READ selectedOnline NOTIFY selectedChanged)
public:
    static constexpr qint64 kDebounceMs = 300;
    // A reload waits for a quiet moment at most this long after the first event it waits for: a steady
    // stream of messages still shows on the list.
    static constexpr qint64 kMaxDebounceWaitMs = 1000;

    // What the list area shows: a spinner, the error hint, the empty hint, or the rows.
    enum class ListState { Loading, Error, Empty, Filled };
    Q_ENUM(ListState)

    explicit ChatController(QObject *parent = nullptr);
    ~ChatController() override;

    ConversationListModel *conversations() { return &_list; }
    const ConversationListModel &list() const { return _list; }
    bool loading() const { return _loading; }
    QString error() const { return _error; }
    qint64 unreadTotal() const { return _unreadTotal; }
    bool wsReady() const { return _wsReady; }
    ListState listState() const;

    const std::optional<ImConversation> &selected() const { return _selected; }
    bool hasSelection() const { return _selected.has_value(); }
    QString selectedId() const { return _selected ? _selected->conversationId : QString(); }
    QString selectedName() const;
    QString selectedAvatar() const { return _selected ? _selected->avatar.trimmed() : QString(); }
    QString selectedAvatarLetter() const;
    bool selectedIsGroup() const { return _selected && _selected->type == 2; }
    qint64 selectedPartnerId() const;
    bool selectedOnline() const { return _selected && _selected->type == 1 && _selected->targetIsOnline; }

    // Immediate load of the first page; with fromWs, a debounced one that returns at once: 300 ms after the
    // last event, but no later than 1 s after the first one it waits for.
    QCoro::Task<void> load(bool fromWs = false);
    // Shows and selects a conversation built elsewhere (contacts, profile card, notices).
    QCoro::Task<void> openConversation(ImConversation conversation);
    // Selects it, then marks it read.
    QCoro::Task<void> select(ImConversation conversation);
    // Zeroes its unread and mention counts and tells the backend; a refusal puts them back.
    QCoro::Task<void> markRead(ImConversation conversation);
    QCoro::Task<void> togglePin(ImConversation conversation);
    QCoro::Task<void> toggleMute(ImConversation conversation);
    QCoro::Task<void> deleteConversation(ImConversation conversation);
    // Deletes the cached messages of the conversation, then its cached row.
    QCoro::Task<void> removeLocalCacheFor(QString conversationId);
    bool isSelected(const ImConversation &conversation) const;
    // A message recalled in the open conversation: when it is the conversation's last message, the
    // preview shows the placeholder at once (the reload the recall event starts confirms it).
    void showRecalled(const QString &conversationId, const QString &messageId);

    // For the views: the same operations by conversation id (an id that is not listed does nothing).
    Q_INVOKABLE void reload();
    Q_INVOKABLE void selectById(const QString &conversationId);
    Q_INVOKABLE void markReadById(const QString &conversationId);
    Q_INVOKABLE void togglePinById(const QString &conversationId);
    Q_INVOKABLE void toggleMuteById(const QString &conversationId);
    Q_INVOKABLE void deleteById(const QString &conversationId);
    Q_INVOKABLE bool isSelectedId(const QString &conversationId) const;

signals:
    void loadingChanged();
    void errorChanged();
    void unreadTotalChanged();
    void wsReadyChanged();
    void listStateChanged();
    void selectedChanged();

private:
    void bindWs();
    void onUnreadCount(const WsMessage &message);
    void onWsState(int state);
    void onSessionChanged();
    void handleGroupMention(const WsMessage &message);
    void applyPresence(const WsMessage &message);
    QCoro::Task<void> loadFromCacheThenNetwork();
    QCoro::Task<void> loadNow();
    // A load is asked for: it serves the connection attempt under way and the signed-in user.
    void noteLoad();
    static quint64 connectionAttempt();
    void recalcUnread();
    void setUnreadTotal(qint64 total);
    void setLoading(bool loading);
    void setError(const QString &error);
    void setWsReady(bool ready);
    void setSelected(std::optional<ImConversation> conversation);
    void replaceList(const QList<ImConversation> &records);
    void updateListState();
    void cacheConversations();
    // The listed record of the id, else the given fallback.
    ImConversation listedOr(const ImConversation &fallback) const;
    std::optional<ImConversation> listed(const QString &conversationId) const;

    ConversationListModel _list;
    bool _loading = false;
    QString _error;
    qint64 _unreadTotal = 0;
    bool _wsReady = false;
    ListState _listState = ListState::Empty;
    std::optional<ImConversation> _selected;
    bool _loadedOnce = false;
    Timer _debounce;
    // When the pending debounced reload's first event came (monotonic ms).
    qint64 _debounceSinceMs = 0;
    // Each immediate load takes the next number; an answer applies unless a newer one has been shown.
    quint64 _loadSeq = 0;
    quint64 _shownSeq = 0;
    // The realtime connection attempt and the user of the last load asked for: the list is asked for
    // once per connection, not again when that connection authenticates or its user's session starts.
    std::optional<quint64> _loadAttempt;
    qint64 _loadUser = 0;
    bool _waitsForConnection = false; // the first load waits for the session's connection
    QList<QMetaObject::Connection> _frameSubs;
    QMetaObject::Connection _stateSub;
    QMetaObject::Connection _pendingSub;
    QMetaObject::Connection _sessionWorker;
};

} // namespace qvl
