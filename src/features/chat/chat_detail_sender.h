// The sending side of the open conversation: text (quoting an earlier message or not), image, video and
// audio files, gifts, and the recall of the user's own messages, with the state of each kind of send, the
// quote, the gift catalogue, the gift panel's choices and the points balance the gift send checks.
//
// It belongs to the open conversation's controller, which shows its state to the views, hands it the
// conversation, the shown messages and the error strip, and drops the quote when another conversation is
// opened. A text, a media file and a gift can be in flight at the same time; each guards against a second
// send of its own kind.
#pragma once

#include "features/chat/gift_list_model.h"
#include "features/chat/points_balance_loader.h"
#include "shared/models/im_models.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include <QCoro/QCoroTask>

namespace qvl {

class ChatDetailController;

class ChatDetailSender : public QObject {
    Q_OBJECT
public:
    explicit ChatDetailSender(ChatDetailController &chat);

    // The strip of a send while the connection is down: "连接已断开，正在重连…请稍后重试".
    static QString disconnectedText();

    // ---- Text and quotes.
    void sendText();
    // Actions pass ids: the message is looked up among the shown ones.
    void quote(const QString &messageId);
    void quoteMessage(const ImMessage &message);
    void clearQuote() { setQuoting(std::nullopt); }
    void setQuoting(std::optional<ImMessage> message);
    // The name written into a quote snapshot for the message's sender.
    QString nickNameOf(const ImMessage &message) const;

    // ---- Media, recall, gifts.
    QCoro::Task<void> pickAndSendMedia(QString kind);
    void recall(const QString &messageId);
    QCoro::Task<void> recallMessage(ImMessage message);
    QCoro::Task<void> loadGifts();
    void sendGift(qint64 giftId);
    // The gift panel's send: the gift's key role (its id in decimal).
    void sendGiftByKey(const QString &giftKey);
    void sendGiftOf(const ImGift &gift);

    // ---- State.
    bool sending() const { return _sending; }
    bool uploading() const { return _uploading; }
    const std::optional<ImMessage> &quoting() const { return _quoting; }
    const QList<ImGift> &gifts() const { return _gifts; }
    GiftListModel *giftsOfCurrentLevel() { return &_giftsOfLevel; }
    int giftLevel() const { return _giftLevel; }
    void setGiftLevel(int level);
    int giftCount() const { return _giftCount; }
    void setGiftCount(int count);
    QString giftRemark() const { return _giftRemark; }
    void setGiftRemark(const QString &remark);
    bool sendingGift() const { return _sendingGift; }
    // The registered balance (the gift panel's), found or created on first use.
    PointsBalanceLoader *pointsBalance();
    std::optional<qint64> balance() const { return _points ? _points->balance() : std::nullopt; }
    bool balanceFailed() const { return _points && _points->failed(); }

signals:
    void sendingChanged();
    void uploadingChanged();
    void quotingChanged();
    void giftsChanged();
    void giftLevelChanged();
    void giftCountChanged();
    void giftRemarkChanged();
    void sendingGiftChanged();
    void balanceChanged();

private:
    // Whether a realtime send can go out now; otherwise the error strip says so and a connect starts.
    bool connectionReady();
    void setSending(bool v);
    void setUploading(bool v);
    void setSendingGift(bool v);
    void refreshGiftsOfLevel();

    ChatDetailController &_chat;
    bool _sending = false;
    bool _uploading = false;
    std::optional<ImMessage> _quoting;
    QList<ImGift> _gifts;
    GiftListModel _giftsOfLevel;
    int _giftLevel = 1;
    int _giftCount = 1;
    QString _giftRemark;
    bool _sendingGift = false;
    QPointer<PointsBalanceLoader> _points;
};

} // namespace qvl
