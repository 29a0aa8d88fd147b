// The open conversation of the chat tab: its messages (cache first, then the backend, older pages on
// demand), the realtime events that belong to it (messages, acknowledgements, read receipts, recalls,
// refusals, presence, gifts, tips) and the read marks. Sending text, quotes, media and gifts, and
// recalling, are done by its sending side (ChatDetailSender), whose state it shows as its own.
//
// The chat page finds it in the registry or creates it, and calls open() on every selection. It listens to
// the realtime stream for as long as it lives, so the open conversation keeps receiving while other tabs
// are shown, and drops the conversation when the session changes.
#pragma once

#include "features/chat/chat_detail_sender.h"
#include "features/chat/gift_list_model.h"
#include "features/chat/message_list_model.h"
#include "features/chat/points_balance_loader.h"
#include "shared/models/im_models.h"
#include "shared/services/connection_return.h"
#include "shared/services/ws_message.h"
#include "shared/utils/clock.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <optional>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace qvl {

class RealtimeRouter;

class ChatDetailController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("found or created through the registry")

    Q_PROPERTY(qvl::MessageListModel *messages READ messages CONSTANT)

    // The open conversation (all of them change together).
    Q_PROPERTY(bool hasConversation READ hasConversation NOTIFY conversationChanged)
    Q_PROPERTY(QString conversationId READ conversationId NOTIFY conversationChanged)
    Q_PROPERTY(QString title READ title NOTIFY conversationChanged)
    Q_PROPERTY(QString avatar READ avatar NOTIFY conversationChanged)
    Q_PROPERTY(bool isGroup READ isGroup NOTIFY conversationChanged)
    Q_PROPERTY(qint64 targetUserId READ targetUserIdOrZero NOTIFY conversationChanged)
    Q_PROPERTY(bool partnerOnline READ partnerOnline NOTIFY conversationChanged)
    Q_PROPERTY(qint64 currentUserId READ currentUserId NOTIFY conversationChanged)

    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY loadingMoreChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)

    // The message the next text quotes.
    Q_PROPERTY(bool hasQuote READ hasQuote NOTIFY quotingChanged)
    Q_PROPERTY(QString quotePreview READ quotePreview NOTIFY quotingChanged)

    // The history search is shown (its results and inputs belong to the search side, which listens to
    // searchEntered / searchExited / historyDropped).
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)

    // Gifts.
    Q_PROPERTY(qvl::GiftListModel *giftsOfCurrentLevel READ giftsOfCurrentLevel CONSTANT)
    Q_PROPERTY(QVariantList giftLevels READ giftLevels CONSTANT) // [{label, level}]
    Q_PROPERTY(int giftCatalogueSize READ giftCatalogueSize NOTIFY giftsChanged)
    Q_PROPERTY(int giftLevel READ giftLevel WRITE setGiftLevel NOTIFY giftLevelChanged)
    Q_PROPERTY(int giftCount READ giftCount WRITE setGiftCount NOTIFY giftCountChanged)
    Q_PROPERTY(QString giftRemark READ giftRemark WRITE setGiftRemark NOTIFY giftRemarkChanged)
    Q_PROPERTY(bool sendingGift READ sendingGift NOTIFY sendingGiftChanged)
    // The points balance: the one the gift dialogs show is the one the send checks.
    Q_PROPERTY(bool balanceKnown READ balanceKnown NOTIFY balanceChanged)
    Q_PROPERTY(double balance READ balanceValue NOTIFY balanceChanged)
    Q_PROPERTY(bool balanceFailed READ balanceFailed NOTIFY balanceChanged)

public:
    static constexpr int kPageSize = 20;
    // Incoming messages of a burst are shown together, at most once in this time: the first after a quiet
    // spell at once, those that follow kIncomingTurnMs after the last showing. Each showing costs the
    // window a frame; at 50 messages a second that is 20 frames a second instead of 50.
    static constexpr qint64 kIncomingTurnMs = 50;

    explicit ChatDetailController(QObject *parent = nullptr);
    ~ChatDetailController() override;

    // Subscribes to the realtime stream and the session generation (the constructor calls it; again is
    // harmless). onClose releases both.
    void onInit();
    void onClose();

    // ---- Opening and paging.
    // Opens a conversation; completes when its cached messages and first page are in.
    QCoro::Task<void> open(ImConversation conversation);
    // Closes the open conversation (it was deleted from the list): nothing more is shown or marked read.
    Q_INVOKABLE void close();
    // The next older page (once at a time, only while there is more).
    QCoro::Task<void> fetchMore();
    Q_INVOKABLE void loadMore() { fetchMore(); }

    // ---- Sending (the view and the gift panel): the sending side does it.
    Q_INVOKABLE void sendText() { _sender.sendText(); }
    // Actions pass ids: the message is looked up among the shown ones.
    Q_INVOKABLE void quote(const QString &messageId) { _sender.quote(messageId); }
    void quoteMessage(const ImMessage &message) { _sender.quoteMessage(message); }
    Q_INVOKABLE void clearQuote() { _sender.clearQuote(); }
    Q_INVOKABLE void pickAndSendMedia(const QString &kind) { pickAndSendMediaTask(kind); }
    QCoro::Task<void> pickAndSendMediaTask(QString kind) { return _sender.pickAndSendMedia(std::move(kind)); }
    Q_INVOKABLE void recall(const QString &messageId) { _sender.recall(messageId); }
    QCoro::Task<void> recallMessage(ImMessage message) { return _sender.recallMessage(std::move(message)); }
    Q_INVOKABLE void loadGifts() { loadGiftsTask(); }
    QCoro::Task<void> loadGiftsTask() { return _sender.loadGifts(); }
    void sendGift(qint64 giftId) { _sender.sendGift(giftId); }
    // The gift panel's send: the gift's key role (its id in decimal).
    Q_INVOKABLE void sendGiftByKey(const QString &giftKey) { _sender.sendGiftByKey(giftKey); }
    void sendGiftOf(const ImGift &gift) { _sender.sendGiftOf(gift); }

    // ---- The history search.
    Q_INVOKABLE void enterSearch();
    Q_INVOKABLE void exitSearch();

    // ---- State.
    MessageListModel *messages() { return &_messages; }
    const MessageListModel &messageList() const { return _messages; }
    const std::optional<ImConversation> &conversation() const { return _conversation; }
    bool hasConversation() const { return _conversation.has_value(); }
    QString conversationId() const { return _conversation ? _conversation->conversationId : QString(); }
    QString title() const;
    QString avatar() const { return _conversation ? _conversation->avatar : QString(); }
    bool isGroup() const { return _conversation && _conversation->type == 2; }
    std::optional<qint64> targetUserId() const;
    qint64 targetUserIdOrZero() const { return targetUserId().value_or(0); }
    std::optional<QString> groupId() const { return _conversation ? _conversation->groupId : std::nullopt; }
    bool partnerOnline() const { return _conversation && _conversation->targetIsOnline; }
    // The stored "user_id", read on every use; 0 when none.
    qint64 currentUserId() const;

    // The paging is the message list's: the first page is on its way; any page is; an older page may exist.
    bool loading() const { return _messages.loadingFirstPage(); }
    bool loadingMore() const { return _messages.loading(); }
    bool hasMore() const { return _messages.hasMore(); }
    bool sending() const { return _sender.sending(); }
    bool uploading() const { return _sender.uploading(); }
    QString error() const { return _error; }
    QString input() const { return _input; }
    void setInput(const QString &text);
    int page() const { return _messages.pagesLoaded(); }

    const std::optional<ImMessage> &quoting() const { return _sender.quoting(); }
    bool hasQuote() const { return _sender.quoting().has_value(); }
    QString quotePreview() const;

    bool searching() const { return _searching; }

    const QList<ImGift> &gifts() const { return _sender.gifts(); }
    GiftListModel *giftsOfCurrentLevel() { return _sender.giftsOfCurrentLevel(); }
    QVariantList giftLevels() const;
    int giftCatalogueSize() const { return int(_sender.gifts().size()); }
    int giftLevel() const { return _sender.giftLevel(); }
    void setGiftLevel(int level) { _sender.setGiftLevel(level); }
    int giftCount() const { return _sender.giftCount(); }
    void setGiftCount(int count) { _sender.setGiftCount(count); }
    QString giftRemark() const { return _sender.giftRemark(); }
    void setGiftRemark(const QString &remark) { _sender.setGiftRemark(remark); }
    bool sendingGift() const { return _sender.sendingGift(); }
    // The registered balance (the gift panel's), found or created on first use.
    PointsBalanceLoader *pointsBalance() { return _sender.pointsBalance(); }
    std::optional<qint64> balance() const { return _sender.balance(); }
    bool balanceKnown() const { return balance().has_value(); }
    bool balanceFailed() const { return _sender.balanceFailed(); }
    qint64 balanceOrZero() const { return balance().value_or(0); }
    double balanceValue() const { return double(balanceOrZero()); }

    // The name written into a quote snapshot for the message's sender.
    QString _nickNameOf(const ImMessage &message) const { return _sender.nickNameOf(message); }
    // "<prefix><microseconds now>", never the same twice in one process.
    static QString localId(const QString &prefix);

signals:
    void conversationChanged();
    void loadingChanged();
    void loadingMoreChanged();
    void hasMoreChanged();
    void sendingChanged();
    void uploadingChanged();
    void errorChanged();
    void inputChanged();
    void quotingChanged();
    void searchingChanged();
    void giftsChanged();
    void giftLevelChanged();
    void giftCountChanged();
    void giftRemarkChanged();
    void sendingGiftChanged();
    void balanceChanged();
    // A message of the user's went to the newest end (a text or media just sent, a gift's receipt): the
    // view brings it into view even when scrolled up in the history.
    void ownMessageAppended();
    // A shown message was recalled (by the user or the partner): the conversation list shows it at once.
    void messageRecalled(const QString &conversationId, const QString &messageId);
    // The search was entered: the search side runs its search now.
    void searchEntered();
    // The search was left: the search side empties its input and results.
    void searchExited();
    // The opening or the session changed: a history fetched for searching no longer holds.
    void historyDropped();

private:
    // The sending side shows what it sent, recalls shown messages and reports in the error strip.
    friend class ChatDetailSender;

    QCoro::Task<void> loadFromCache();
    void cache(QList<ImMessage> messages, QString cid = QString());
    void removeCached(const QString &messageId);
    void markRead();
    // The realtime router's frames of the open conversation, each to its handler below.
    void bindRealtime(RealtimeRouter *router);
    bool isForOpenConversation(const WsMessage &e) const;
    // A message of the open conversation from the stream: shown now, or with the burst's next turn.
    void takeIncoming(const WsMessage &e);
    // Shows the messages waiting for their turn, in the order they came.
    void showWaitingIncoming();
    void appendIncoming(const WsMessage &e);
    // The server's acknowledgement of one of the user's messages.
    void acknowledge(const WsMessage &e);
    bool replaceTempMessage(const WsMessage &e);
    void markRecalled(const WsMessage &e);
    void handleReadReceipt(const WsMessage &e);
    void handleChatBlocked(const WsMessage &e);
    void appendSystemTip(const QString &text);
    // Appends at the newest end; an own message tells the view.
    void appendNewest(ImMessage message);
    // The shown message becomes the recall placeholder.
    void showRecalled(const QString &messageId);
    void handlePresence(const WsMessage &e);
    void appendGiftMessage(const WsMessage &e);
    void handleGiftError(const WsMessage &e);
    void handleChatTip(const WsMessage &e);
    bool plausiblyBelongsToCurrentConversation(const WsMessage &e) const;
    // A gift of the open conversation went out and waits for its receipt or its refusal.
    void giftAwaitsAnswer() { ++_giftsAwaitingAnswer; }
    // A "GIFT_ERROR" without conversation and user ids (as the server sends its refusals) while a gift
    // of the open conversation waits for its answer: it is that gift's refusal.
    bool answersAwaitedGift(const WsMessage &e) const;
    void onSessionChanged();
    void refreshViewer();

    QCoro::Task<MessageListModel::Page> fetchPage(int page);
    void setError(const QString &text);
    void setSearching(bool v);

    MessageListModel _messages;
    class ReadMarkQueue *_readMarks = nullptr; // created on the first mark
    std::optional<ImConversation> _conversation;
    QString _error;
    QString _input;
    bool _searching = false;
    int _giftsAwaitingAnswer = 0; // of the open conversation
    ChatDetailSender _sender;
    QList<QMetaObject::Connection> _frameSubs;
    // The burst's messages waiting for their turn (kIncomingTurnMs), and when messages were last shown.
    QList<WsMessage> _waitingIncoming;
    Timer _incomingTurn;
    std::optional<qint64> _incomingShownMs; // monotonic
    QMetaObject::Connection _generationSub;
    // The strip of a send refused while disconnected goes when the connection is back.
    QMetaObject::Connection _returnSub;
    // A page of messages failed for a network fault: it is asked for again when the connection returns.
    ReloadOnReturn _heal{this, [this] {
        if (_conversation)
            fetchMore();
    }};
};

} // namespace qvl
