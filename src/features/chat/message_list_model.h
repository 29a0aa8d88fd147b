// The messages of the open conversation, for the conversation view.
//
// Row 0 is the oldest message and the last row the newest, so a message arriving in real time is appended
// (a flat cost however long the history is) and an older page is inserted in front. A view that shows the
// newest at the bottom lays the rows out top to bottom and opens at the end.
//
// Every rule a row needs is computed here (body kind, status suffix, quote card text, media address,
// gift line, menu permissions, link segments, avatar), so the delegates only bind roles.
//
// The model is the open conversation's message list itself: the controller changes it only through the
// operations below, which keep the id -> row index, the pending own messages and the messages a read
// receipt can still raise, so an acknowledgement, a receipt or a recall touches its rows alone.
#pragma once

#include "shared/models/im_models.h"
#include "shared/models/list_model.h"

#include <QHash>
#include <QList>
#include <QString>
#include <qqmlintegration.h>
#include <vector>

namespace qvl {

class MessageListModel : public ListModel<ImMessage, QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the open conversation's messages come from its controller")
public:
    enum Role {
        MessageIdRole = FirstRecordRole, // the id (also the "key" role)
        SenderIdRole,       // qint64
        IsOwnRole,          // the signed-in user sent it
        TypeRole,           // upper case
        ContentRole,        // as stored
        StatusRole,         // 1 sending, 2 delivered, 3 read, 4 recalled
        CreatedAtRole,      // QDateTime (local), invalid when undated
        BodyKindRole,       // BodyKind
        TimeTextRole,       // "HH:mm", "昨天", "星期X", "MM-dd", "yyyy-MM-dd"; "" when undated
        StatusSuffixRole,   // own only: "  · 发送中…", "  · 已送达", "  · 已读", else ""
        IsPendingRole,      // a "temp_" id: not acknowledged yet
        HasQuoteRole,       // a non-empty quoted message id: the row shows a quote card
        QuoteTextRole,      // the quote card's text
        CanCopyRole,
        CanQuoteRole,
        CanRecallRole,
        HasMenuRole,        // any of copy, quote, recall: a secondary click opens the menu
        CopyTextRole,       // what "复制文本" puts on the clipboard
        MediaUrlRole,       // the address in the content (image, video), "" when none
        VoiceSecondsRole,   // the duration, else the one in the content; 0 when none
        VoiceTextRole,      // "[语音]" or "[语音] 12秒"
        GiftIconRole,
        GiftTextRole,       // "送出 玫瑰 ×2" / "收到 玫瑰 ×2"
        GiftRemarkRole,
        CardValidRole,      // a user card whose content could be read
        CardUserIdRole,
        CardNicknameRole,
        CardAvatarRole,
        CardSexRole,
        CardSloganRole,
        HasLinksRole,       // the text holds an http(s) address
        LinkSegmentsRole,   // [{text, isLink}] of a text body
        AvatarUrlRole,      // own: the stored avatar; a partner's: the conversation's; a group member's: ""
        // What the views load and show (images only from http and https addresses).
        ImageSourceRole,    // an image message's address when it may be loaded, else ""
        CardNameRole,       // the card's nickname, else "用户<id>"
        CardGenderSymbolRole, // "♂", "♀" or ""
        CardFemaleRole,
        CardSloganTextRole, // trimmed
        CardAvatarSourceRole,
    };
    Q_ENUM(Role)

    // How a row draws its message, in the order the rules are tried.
    enum BodyKind { SystemBody, UserCardBody, ImageBody, VoiceBody, VideoBody, GiftBody, TextBody };
    Q_ENUM(BodyKind)

    explicit MessageListModel(QObject *parent = nullptr);

    // Who looks at the rows: the signed-in user, whether the conversation is a group, and the avatars.
    // A change redraws every row.
    void setViewer(qint64 selfId, bool isGroup, const QString &selfAvatar, const QString &partnerAvatar);
    qint64 selfId() const { return _selfId; }

    // ---- The list, newest first (what the open conversation calls "messages").
    QList<ImMessage> newestFirst() const;
    const ImMessage *message(const QString &id) const { return find(id); }

    // ---- Changes.
    // Empties the list; a page still on its way is dropped and paging starts over.
    void clear();
    // Adds the message at the newest end, whatever its time; false for an empty or a shown id.
    bool appendNewest(ImMessage message);
    // Merges a page (from the backend or the cache): one message per id, the copy with the higher status
    // winning; the result is in newest-first order, as MessageMerge::mergePage gives it. Shown rows stay
    // where they are while the order holds; new rows are inserted where they belong.
    void mergePage(QList<ImMessage> page);
    // Replaces the message of the id, which may come with another id (a temporary one confirmed). False
    // when the id is unknown or the new id is another row's. A message drawn with another body kind (a
    // recall) takes the row out and puts it back, so views make its row anew; others change in place.
    bool replaceMessage(const QString &id, ImMessage message);
    bool removeMessage(const QString &id);
    // The own messages of the user not yet acknowledged ("temp_" ids), newest first.
    QList<ImMessage> pendingNewestFirst() const;
    // A read receipt: the user's messages below status 3 become 3. Returns how many changed.
    int raiseToRead(qint64 userId);

protected:
    // Every page, the first too, merges with the rows shown (the cache's among them); a page counts by the
    // messages it brought, shown already or not.
    int takePage(int page, QList<ImMessage> records) override;
    QString keyOf(const ImMessage &m) const override { return m.id; }
    const QString *heldKey(const ImMessage &m) const override { return &m.id; }
    // The "temp_" ids, a sent message's until the server acknowledges it: a few at a time, at the newest end.
    bool keptAside(const QString &id) const override;
    QVariant roleData(const ImMessage &m, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;
    void afterRowsInserted(int row, int count) override;
    void afterRowRemoved(int row) override;

private:
    // The viewer's own message below status 3, which a read receipt raises.
    bool awaitsReceipt(const ImMessage &m) const { return m.status < 3 && _selfId > 0 && m.senderId == _selfId; }
    void dropAwaiting(int row);
    void retrackAll();

    qint64 _selfId = 0;
    bool _isGroup = false;
    QString _selfAvatar;
    QString _partnerAvatar;
    // The rows of the messages awaiting a receipt (in no order), a handful at a time; they follow every
    // insertion and removal. The pending "temp_" rows are the list's rows kept aside.
    std::vector<int> _awaiting;
};

} // namespace qvl
