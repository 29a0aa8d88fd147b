// Realtime frames through every messaging rule that reads them: mapping a frame to a message, the unread
// total, presence, gift receipts, chat tips, and the message rules on the mapped message. Nothing crashes,
// and what the rules promise holds: statuses, never-empty names, a split that puts the text back together,
// a gift content that reads back to its view, one message per id after a merge.
#include "features/chat/chat_tip_rules.h"
#include "features/chat/conversation_display.h"
#include "features/chat/gift_rules.h"
#include "features/chat/media_send.h"
#include "features/chat/message_actions.h"
#include "features/chat/message_merge.h"
#include "features/chat/message_search.h"
#include "features/chat/quote_rules.h"
#include "features/chat/unread_count.h"
#include "features/chat/ws_message_mapper.h"
#include "shared/models/presence_update.h"
#include "shared/models/asset_display.h"
#include "shared/models/session_user.h"
#include "shared/services/ws_message.h"

#include <QSet>
#include <cstdint>
#include <cstdlib>

using namespace qvl;

// The signed-in user, without the storage service.
qint64 qvl::SessionUser::id() { return 5; }

namespace {
void check(bool ok)
{
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    WsMessage e;
    try {
        e = WsMessage::fromJson(text);
    } catch (const WsParseError &) {
        return 0;
    }

    const ImMessage m = WsMessageMapper::toImMessage(e, QStringLiteral("5_9"), 5);
    check(m.status == 1 || m.status == 2);
    check(!m.type.isEmpty() && m.type == m.type.toUpper());
    check(m.createdAt.has_value());
    check(!m.mentions || !m.mentions->isEmpty());
    (void)m.toJson();

    const ImMessage r = WsMessageMapper::recalled(m);
    check(r.status == 4 && r.id == m.id && !QuoteRules::canQuote(r) && !MessageActions::canRecall(r, 5));
    const QList<ImMessage> raised = WsMessageMapper::applyReadReceipt(5, {m, r});
    check(raised.size() == 2 && raised[1].status == 4);

    const QList<ImMessage> merged = MessageMerge::mergePage({m}, {r, m});
    QSet<QString> ids;
    for (const ImMessage &x : merged) {
        if (x.id.isEmpty())
            continue;
        check(!ids.contains(x.id));
        ids.insert(x.id);
    }

    if (auto n = UnreadCount::parse(e.data))
        check(*n >= 0);
    if (auto p = PresenceUpdate::parse(e.data))
        check(p->userId > 0);

    const GiftView gift = GiftRules::viewOf(e.data);
    check(!gift.name.isEmpty() && gift.count >= 1);
    check(GiftRules::viewOfContent(GiftRules::contentOf(gift)) == gift);
    const GiftView shown = GiftRules::viewOfContent(m.content);
    check(!shown.name.isEmpty() && shown.count >= 1);
    (void)AssetDisplay::balanceFrom(e.data);

    (void)ChatTipRules::belongsTo(QStringLiteral("5_9"), false, e.conversationId, e.receiverId, e.senderId, 9);

    const QString plain = MessageSearch::plainTextOf(m);
    const HighlightParts parts = MessageSearch::split(m.content, plain.left(3));
    check(parts.before + parts.match + parts.after == m.content);
    (void)MessageSearch::filter({m}, MessageSearch::categoryOf(m), plain);
    check(QuoteRules::previewOf(m).size() <= 41);
    (void)QuoteRules::viewOf(m.quotedMessageId, m.quotedSnapshot).text();
    (void)MessageActions::copyTextOf(m);
    (void)MediaSend::urlOf(m.content);
    check(MediaSend::durationOf(m.content) >= 0);
    (void)MediaSend::contentTypeOfPath(m.content);

    ImConversation c;
    c.type = e.code.value_or(1) == 2 ? 2 : 1;
    c.name = m.content;
    c.groupId = e.conversationId;
    c.targetUserId = e.senderId;
    ImLastMessage last;
    last.type = m.type;
    last.content = m.content;
    c.lastMessage = last;
    check(!ConversationDisplay::name(c).isEmpty());
    (void)ConversationDisplay::preview(c);
    (void)ConversationDisplay::time(m.createdAt);
    return 0;
}
