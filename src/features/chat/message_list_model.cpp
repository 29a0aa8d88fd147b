/*
 * A list model of one conversation's messages, kept oldest first, which a view reads through the
 * role names below. Pages and cached messages enter through takePage and mergePage, which drop
 * duplicates by id, repair rows that are out of time order and insert the new rows in place.
 * replaceMessage, removeMessage and appendNewest change single rows. Alongside the rows it keeps
 * _awaiting, the indices of rows that awaitsReceipt accepts; the insert and remove hooks shift it,
 * and raiseToRead consumes it. roleData derives every display value from the message and the
 * viewer given to setViewer.
 */
#include "message_list_model.h"

#include "core/text_bounds.h"
#include "features/chat/conversation_display.h"
#include "features/chat/gift_rules.h"
#include "features/chat/media_send.h"
#include "features/chat/message_actions.h"
#include "features/chat/message_merge.h"
#include "features/chat/message_row_display.h"
#include "features/chat/message_search.h"
#include "features/chat/quote_rules.h"
#include "shared/utils/iso_time.h"
#include "shared/utils/linkify.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace qvl {

namespace {

// What a read receipt changes: one shared list, not one made per row.
const QList<int> &statusRoles()
{
    static const QList<int> roles{MessageListModel::StatusRole, MessageListModel::StatusSuffixRole};
    return roles;
}

MessageListModel::BodyKind bodyKindOf(const ImMessage &m)
{
    // Only the exact upper-case "SYSTEM" is tested here, before the case-folded checks. A
    // USER_CARD content type wins over the message type.
    if (m.type == QLatin1String("SYSTEM"))
        return MessageListModel::SystemBody;
    const QString type = m.type.toUpper();
    if ((m.contentType && *m.contentType == QLatin1String("USER_CARD")) || type == QLatin1String("USER_CARD"))
        return MessageListModel::UserCardBody;
    if (type == QLatin1String("IMAGE"))
        return MessageListModel::ImageBody;
    if (type == QLatin1String("VOICE"))
        return MessageListModel::VoiceBody;
    if (type == QLatin1String("VIDEO"))
        return MessageListModel::VideoBody;
    if (type == QLatin1String("GIFT"))
        return MessageListModel::GiftBody;
    // Any other type, an empty one or lower-case "system" included, draws as text.
    return MessageListModel::TextBody;
}

qint64 voiceSecondsOf(const ImMessage &m)
{
    // The message's own duration field wins, and only when it is absent is the content JSON read,
    // so a set duration of 0 stays 0.
    if (m.duration)
        return *m.duration;
    return MediaSend::durationOf(m.content);
}

// Newer than: the order of MessageMerge, used here with the rows oldest first.
bool newer(const ImMessage &a, const ImMessage &b) { return MessageMerge::_cmpNewestFirst(a, b); }

} // namespace

MessageListModel::MessageListModel(QObject *parent) : ListModel(parent) {}

void MessageListModel::setViewer(qint64 selfId, bool isGroup, const QString &selfAvatar, const QString &partnerAvatar)
{
    // When nothing differs there is no rebuild and no repaint.
    if (selfId == _selfId && isGroup == _isGroup && selfAvatar == _selfAvatar && partnerAvatar == _partnerAvatar)
        return;
    // A new viewer changes which rows are own, so _awaiting is rebuilt. The id is stored first so
    // the rebuild runs against it.
    const bool otherViewer = selfId != _selfId;
    _selfId = selfId;
    if (otherViewer)
        retrackAll();
    _isGroup = isGroup;
    _selfAvatar = selfAvatar;
    _partnerAvatar = partnerAvatar;
    // Every row repaints with all roles, because isOwn, statusSuffix, canRecall, avatarUrl and
    // giftText read these members.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}

QList<ImMessage> MessageListModel::newestFirst() const
{
    // The rows are kept oldest first, so this returns a reversed copy.
    QList<ImMessage> out;
    out.reserve(qsizetype(rows().size()));
    for (auto it = rows().crbegin(); it != rows().crend(); ++it)
        out.append(*it);
    return out;
}

void MessageListModel::clear()
{
    restartPaging(0, true);
    if (rowCount() == 0)
        return;
    // The conversation opened next asks for its first page itself.
    holdFetches(true);
    removeAllRows();
    holdFetches(false);
    // With no rows left this leaves _awaiting empty, whatever the removal hooks did.
    retrackAll();
}

int MessageListModel::takePage(int page, QList<ImMessage> records)
{
    Q_UNUSED(page);
    // The count is taken before merging. It therefore includes known ids, duplicates and empty ids
    // that mergePage drops; the page number is unused.
    const int brought = int(records.size());
    mergePage(std::move(records));
    return brought;
}

bool MessageListModel::appendNewest(ImMessage message)
{
    // A message with no id cannot be keyed, so it is refused.
    if (message.id.isEmpty())
        return false;
    return appendNew(std::move(message));
}

void MessageListModel::mergePage(QList<ImMessage> page)
{
    // 1. Known ids: the copy with the higher status wins, in its row. New ids are gathered at the front of
    //    the page itself, one copy each, the higher status winning among the page's own duplicates.
    qsizetype n = 0;
    {
        QHash<QString, qsizetype> freshAt;
        freshAt.reserve(page.size());
        ImMessage *data = page.data();
        for (qsizetype i = 0; i < page.size(); ++i) {
            ImMessage &m = data[i];
            if (m.id.isEmpty())
                continue;
            // When a row already shows this id, only a strictly higher status replaces it, so a
            // page never lowers a row's status.
            if (const ImMessage *shown = find(m.id)) {
                if (m.status > shown->status) {
                    // The id is copied first because the message is moved into the same call whose
                    // first argument would otherwise read it.
                    const QString id = m.id;
                    replaceMessage(id, std::move(m));
                }
                continue;
            }
            // For a duplicate within the page, the earlier kept copy is replaced only by a
            // strictly higher status, and the copy keeps its slot.
            if (auto it = freshAt.constFind(m.id); it != freshAt.cend()) {
                if (m.status > data[*it].status)
                    data[*it] = std::move(m);
                continue;
            }
            // On a first sighting the message moves down to slot n. The slots from n up to i hold
            // only messages that were already used or dropped, so the move loses nothing.
            freshAt.insert(m.id, n);
            if (i != n)
                data[n] = std::move(m);
            ++n;
        }
    }
    // Everything past n is dropped.
    page.resize(n);

    // 2. Rows out of order (a realtime message goes to the newest end whatever its time): the longest run
    //    of rows already in order stays, the others are taken out and placed again with the new ones.
    const std::vector<ImMessage> &rs = rows();
    // The rows are in order when no row is newer than the one after it.
    bool ordered = true;
    for (size_t i = 0; i + 1 < rs.size() && ordered; ++i)
        ordered = !newer(rs[i], rs[i + 1]);
    if (!ordered) {
        const size_t count = rs.size();
        std::vector<int> byAge(count);
        for (size_t i = 0; i < count; ++i)
            byAge[i] = int(i);
        // byAge lists row indices oldest first, and rank gives each row its place in that order,
        // with 0 for the oldest.
        std::sort(byAge.begin(), byAge.end(), [&](int a, int b) { return newer(rs[size_t(b)], rs[size_t(a)]); });
        std::vector<int> rank(count);
        for (size_t r = 0; r < count; ++r)
            rank[size_t(byAge[r])] = int(r);
        // Longest increasing run of ranks over the rows (patience sorting with back links).
        std::vector<int> tails, tailRow, parent(count, -1);
        // The run is strictly increasing (lower_bound). For ranks 0,1,4,2,3 it keeps the rows
        // ranked 0,1,2,3 and moves only the row ranked 4, the fewest rows that need to move.
        for (size_t i = 0; i < count; ++i) {
            const auto pos = size_t(std::lower_bound(tails.begin(), tails.end(), rank[i]) - tails.begin());
            if (pos > 0)
                parent[i] = tailRow[pos - 1];
            if (pos == tails.size()) {
                tails.push_back(rank[i]);
                tailRow.push_back(int(i));
            } else {
                tails[pos] = rank[i];
                tailRow[pos] = int(i);
            }
        }
        std::vector<bool> keep(count, false);
        // Following the back links from the last tail marks one longest run.
        for (int i = tailRow.empty() ? -1 : tailRow.back(); i >= 0; i = parent[size_t(i)])
            keep[size_t(i)] = true;
        QStringList moving;
        for (size_t i = count; i-- > 0;)
            if (!keep[i])
                moving << rs[i].id;
        // Each moved row is copied into the page before it is removed, so step 3 sorts it with the
        // new ones. The page ids are all new, so no duplicate can appear.
        for (const QString &id : std::as_const(moving)) {
            page.append(*find(id));
            removeMessage(id);
        }
    }
    // With nothing new and nothing moved, the rows stay as they were.
    if (page.isEmpty())
        return;

    // 3. The new rows, oldest first: an order of indices (pages come newest first, the cache oldest
    //    first), applied in place.
    {
        const qsizetype m = page.size();
        std::vector<qsizetype> order(static_cast<size_t>(m));
        for (qsizetype i = 0; i < m; ++i)
            order[size_t(i)] = i;
        const ImMessage *data = page.constData();
        // order[i] is the page index of the message that belongs at position i.
        std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return newer(data[b], data[a]); });
        bool identity = true, reversed = true;
        for (qsizetype i = 0; i < m && (identity || reversed); ++i) {
            identity = identity && order[size_t(i)] == i;
            reversed = reversed && order[size_t(i)] == m - 1 - i;
        }
        // The common cases cost nothing or a single reverse: a newest-first page is exactly
        // reversed. A one-message page counts as identity and is left alone.
        if (reversed && !identity) {
            std::reverse(page.begin(), page.end());
        } else if (!identity) {
            ImMessage *w = page.data();
            std::vector<bool> placed(static_cast<size_t>(m), false);
            // Any other order is applied by following each cycle of the permutation while holding
            // one message. For example, order 2,0,1 turns a,b,c into c,a,b.
            for (qsizetype start = 0; start < m; ++start) {
                if (placed[size_t(start)])
                    continue;
                ImMessage held = std::move(w[start]);
                qsizetype at = start;
                while (true) {
                    placed[size_t(at)] = true;
                    const qsizetype from = order[size_t(at)];
                    if (from == start) {
                        w[at] = std::move(held);
                        break;
                    }
                    w[at] = std::move(w[from]);
                    at = from;
                }
            }
        }
    }

    // 4. Each new row goes before the first shown row newer than it; rows that go to the same place are
    //    inserted together, the newest place first so the earlier places stay valid.
    std::vector<int> at(static_cast<size_t>(page.size()));
    for (qsizetype j = 0; j < page.size(); ++j) {
        const ImMessage &m = page.at(j);
        // The place is the number of rows older than the message. It is 0 when the message is not
        // newer than the oldest row, and the end when the newest row is not newer than it;
        // otherwise a binary search over the ordered rows finds it.
        at[size_t(j)] = rows().empty() || !newer(m, rows().front())
                            ? 0
                            : !newer(rows().back(), m)
                                  ? int(rows().size())
                                  : int(std::partition_point(rows().begin(), rows().end(),
                                                             [&](const ImMessage &r) { return newer(m, r); }) -
                                        rows().begin());
    }
    // The page is oldest first, so the places never decrease. Equal first and last places mean the
    // whole page goes in with one insert.
    if (at.front() == at.back()) {
        insertRows(at.front(), std::move(page));
        return;
    }
    // For places 0,0,3,3,5, the message for 5 goes in first, then the two for 3, then the two for
    // 0. Each insert leaves the smaller places where they were.
    qsizetype end = page.size();
    while (end > 0) {
        qsizetype begin = end - 1;
        while (begin > 0 && at[size_t(begin - 1)] == at[size_t(end - 1)])
            --begin;
        QList<ImMessage> block;
        block.reserve(end - begin);
        for (qsizetype j = begin; j < end; ++j)
            block.append(std::move(page[j]));
        insertRows(at[size_t(end - 1)], std::move(block));
        end = begin;
    }
}

bool MessageListModel::replaceMessage(const QString &id, ImMessage message)
{
    // An unknown id or an empty new id changes nothing.
    const int row = rowOf(id);
    if (row < 0 || message.id.isEmpty())
        return false;
    if (bodyKindOf(at(row)) != bodyKindOf(message)) {
        // A view picks a row's delegate by its body kind when it makes the row (a recalled text becomes
        // the centred system line): the row goes and comes back in its place, drawn anew.
        if (message.id != id && rowOf(message.id) >= 0)
            return false; // the new id is another row's
        removeRow(id);
        insertRow(row, std::move(message));
        return true;
    }
    // Both flags are read before rekeyAt moves the message in. That way _awaiting is updated for
    // this one row instead of being rebuilt.
    const bool awaited = awaitsReceipt(at(row));
    const bool awaits = awaitsReceipt(message);
    if (!rekeyAt(row, std::move(message)))
        return false; // the new id is another row's
    if (awaited && !awaits)
        dropAwaiting(row);
    else if (awaits && !awaited)
        _awaiting.push_back(row);
    return true;
}

bool MessageListModel::removeMessage(const QString &id) { return removeRow(id); }

QList<ImMessage> MessageListModel::pendingNewestFirst() const
{
    // The rows are oldest first, so sorting the rows by descending index gives newest first.
    std::vector<int> at = asideRows();
    std::sort(at.begin(), at.end(), std::greater<int>());
    QList<ImMessage> out;
    for (int row : at)
        out.append(this->at(row));
    return out;
}

int MessageListModel::raiseToRead(qint64 userId)
{
    // User ids below 1 mark nothing.
    if (userId < 1)
        return 0;
    if (userId != _selfId) { // not the viewer whose messages are tracked: look at every row
        int changed = 0;
        for (int row = 0; row < rowCount(); ++row)
            if (at(row).senderId == userId && at(row).status < 3) {
                recordAt(row).status = 3;
                markChanged(row, statusRoles());
                ++changed;
            }
        return changed;
    }
    // For the viewer, only the rows in _awaiting are set to status 3, the status the suffix shows
    // as read. Each of those rows is counted.
    const int changed = int(_awaiting.size());
    for (const int row : _awaiting) {
        recordAt(row).status = 3;
        markChanged(row, statusRoles());
    }
    _awaiting.clear(); // keeps its room for the next ones
    return changed;
}

// True for ids starting with "temp_", the same prefix MessageActions::isPending tests.
bool MessageListModel::keptAside(const QString &id) const
{
    // Every lookup asks: the five code units compared at once.
    return id.size() >= 5 && std::memcmp(id.constData(), u"temp_", 5 * sizeof(char16_t)) == 0;
}

void MessageListModel::afterRowsInserted(int row, int count)
{
    // Tracked rows at or after the insert point move down by count. An insert at the end moves
    // none, so the shift is skipped. Shifting before adding keeps the new rows' indices unshifted:
    // _awaiting 2,5 with two rows inserted at 3 becomes 2,7, and then rows 3 and 4 are checked.
    if (size_t(row + count) < rows().size())
        for (int &r : _awaiting)
            if (r >= row)
                r += count;
    for (int r = row; r < row + count; ++r)
        if (awaitsReceipt(at(r)))
            _awaiting.push_back(r);
}

void MessageListModel::afterRowRemoved(int row)
{
    // The removed row leaves first. Shifting first would turn the next row's index into this one
    // and drop that row instead.
    dropAwaiting(row);
    for (int &r : _awaiting)
        if (r > row)
            --r;
}

void MessageListModel::dropAwaiting(int row)
{
    // The found entry is swapped with the last and popped. Order within _awaiting does not matter,
    // only membership.
    const auto it = std::find(_awaiting.begin(), _awaiting.end(), row);
    if (it != _awaiting.end()) {
        *it = _awaiting.back();
        _awaiting.pop_back();
    }
}

void MessageListModel::retrackAll()
{
    // The list is rebuilt from scratch by scanning every row.
    _awaiting.clear();
    for (int row = 0; row < rowCount(); ++row)
        if (awaitsReceipt(at(row)))
            _awaiting.push_back(row);
}

QVariant MessageListModel::roleData(const ImMessage &m, int role) const
{
    // A viewer id of 0 or less makes no message own.
    const bool own = _selfId > 0 && m.senderId == _selfId;
    switch (role) {
    case MessageIdRole:
        return m.id;
    case SenderIdRole:
        return m.senderId;
    case IsOwnRole:
        return own;
    case TypeRole:
        return m.type.toUpper();
    case ContentRole:
        return m.content;
    case StatusRole:
        return m.status;
    case CreatedAtRole:
        // An absent creation time gives an invalid QDateTime.
        return m.createdAt ? QDateTime::fromMSecsSinceEpoch(IsoTime::floorMs(*m.createdAt)) : QDateTime();
    case BodyKindRole:
        return int(bodyKindOf(m));
    case TimeTextRole:
        return ConversationDisplay::time(m.createdAt);
    case StatusSuffixRole:
        if (!own)
            return QString();
        // A pending own message shows "sending" whatever its status. Status 3 and 2 get their own
        // suffixes, and any other status gets none.
        if (MessageActions::isPending(m))
            return QStringLiteral("  · 发送中…");
        if (m.status == 3)
            return QStringLiteral("  · 已读");
        if (m.status == 2)
            return QStringLiteral("  · 已送达");
        return QString();
    case IsPendingRole:
        return MessageActions::isPending(m);
    case HasQuoteRole:
        // An empty quoted id counts as no quote.
        return m.quotedMessageId && !m.quotedMessageId->isEmpty();
    case QuoteTextRole:
        return QuoteRules::viewOf(m.quotedMessageId, m.quotedSnapshot).text();
    case CanCopyRole:
        return MessageActions::canCopy(m);
    case CanQuoteRole:
        return QuoteRules::canQuote(m);
    case CanRecallRole:
        return MessageActions::canRecall(m, _selfId);
    case HasMenuRole:
        // System rows never get a menu, even when an action would apply.
        return bodyKindOf(m) != SystemBody &&
               (MessageActions::canCopy(m) || QuoteRules::canQuote(m) || MessageActions::canRecall(m, _selfId));
    case CopyTextRole:
        return MessageActions::copyTextOf(m);
    case MediaUrlRole:
        return MediaSend::urlOf(m.content);
    case VoiceSecondsRole:
        return voiceSecondsOf(m);
    case VoiceTextRole: {
        const qint64 s = voiceSecondsOf(m);
        // Under one second shows the bare label; otherwise the label is followed by the seconds.
        return s < 1 ? QStringLiteral("[语音]") : QStringLiteral("[语音] ") + QString::number(s) + QStringLiteral("秒");
    }
    case GiftIconRole:
        // The gift roles parse the content only for gift rows; all other rows get empty text.
        return bodyKindOf(m) == GiftBody ? MessageRowDisplay::imageSource(GiftRules::viewOfContent(m.content).icon) : QString();
    case GiftTextRole:
        return bodyKindOf(m) == GiftBody ? GiftRules::bubbleText(GiftRules::viewOfContent(m.content), own) : QString();
    case GiftRemarkRole:
        return bodyKindOf(m) == GiftBody ? TextBounds::block(GiftRules::viewOfContent(m.content).remark) : QString();
    case CardValidRole:
    case CardUserIdRole:
    case CardNicknameRole:
    case CardAvatarRole:
    case CardSexRole:
    case CardSloganRole: {
        // The card is parsed anew on each role read. A non-card or unparsable row gives cardValid
        // false and zero or empty fields.
        const std::optional<UserCardData> card =
            bodyKindOf(m) == UserCardBody ? UserCardData::fromContent(m.content) : std::nullopt;
        switch (role) {
        case CardValidRole:
            return card.has_value();
        case CardUserIdRole:
            return card ? card->userId : qint64(0);
        case CardNicknameRole:
            return card ? card->nickname : QString();
        case CardAvatarRole:
            return card ? card->avatar : QString();
        case CardSexRole:
            return card ? card->sex.value_or(QString()) : QString();
        default:
            return card ? card->slogan.value_or(QString()) : QString();
        }
    }
    case HasLinksRole:
    case LinkSegmentsRole: {
        // Only text rows are split into links, after TextBounds::block bounds the content. Each
        // segment reaches the view as a map of text and isLink.
        const QList<LinkSegment> segments =
            bodyKindOf(m) == TextBody ? Linkify::split(TextBounds::block(m.content)) : QList<LinkSegment>{};
        if (role == HasLinksRole)
            return std::any_of(segments.cbegin(), segments.cend(), [](const LinkSegment &s) { return s.isLink; });
        QVariantList out;
        for (const LinkSegment &s : segments)
            out.append(QVariantMap{{QStringLiteral("text"), s.text}, {QStringLiteral("isLink"), s.isLink}});
        return out;
    }
    case AvatarUrlRole:
        // Own rows show the viewer's avatar. Other rows show the partner's avatar in a one-to-one
        // chat and none in a group.
        return MessageRowDisplay::imageSource(own ? _selfAvatar : _isGroup ? QString() : _partnerAvatar);
    case ImageSourceRole:
        return bodyKindOf(m) == ImageBody ? MessageRowDisplay::imageSource(MediaSend::urlOf(m.content)) : QString();
    case CardNameRole:
    case CardGenderSymbolRole:
    case CardFemaleRole:
    case CardSloganTextRole:
    case CardAvatarSourceRole: {
        const std::optional<UserCardData> card =
            bodyKindOf(m) == UserCardBody ? UserCardData::fromContent(m.content) : std::nullopt;
        // A non-card or unparsable row gets a default UserCardView.
        const UserCardView view = card ? MessageRowDisplay::cardOf(*card) : UserCardView{};
        switch (role) {
        case CardNameRole:
            return view.name;
        case CardGenderSymbolRole:
            return view.genderSymbol;
        case CardFemaleRole:
            return view.female;
        case CardSloganTextRole:
            return view.slogan;
        default:
            return view.avatar;
        }
    }
    default:
        // Unknown roles give an invalid QVariant.
        return {};
    }
}

QHash<int, QByteArray> MessageListModel::recordRoleNames() const
{
    // These are the names the view reads; each role that roleData answers needs an entry here.
    return {
        {MessageIdRole, "messageId"},       {SenderIdRole, "senderId"},       {IsOwnRole, "isOwn"},
        {TypeRole, "type"},                 {ContentRole, "content"},         {StatusRole, "status"},
        {CreatedAtRole, "createdAt"},       {BodyKindRole, "bodyKind"},       {TimeTextRole, "timeText"},
        {StatusSuffixRole, "statusSuffix"}, {IsPendingRole, "isPending"},     {HasQuoteRole, "hasQuote"},
        {QuoteTextRole, "quoteText"},       {CanCopyRole, "canCopy"},         {CanQuoteRole, "canQuote"},
        {CanRecallRole, "canRecall"},       {HasMenuRole, "hasMenu"},         {CopyTextRole, "copyText"},
        {MediaUrlRole, "mediaUrl"},         {VoiceSecondsRole, "voiceSeconds"}, {VoiceTextRole, "voiceText"},
        {GiftIconRole, "giftIcon"},         {GiftTextRole, "giftText"},       {GiftRemarkRole, "giftRemark"},
        {CardValidRole, "cardValid"},       {CardUserIdRole, "cardUserId"},   {CardNicknameRole, "cardNickname"},
        {CardAvatarRole, "cardAvatar"},     {CardSexRole, "cardSex"},         {CardSloganRole, "cardSlogan"},
        {HasLinksRole, "hasLinks"},         {LinkSegmentsRole, "linkSegments"}, {AvatarUrlRole, "avatarUrl"},
        {ImageSourceRole, "imageSource"},   {CardNameRole, "cardName"},       {CardGenderSymbolRole, "cardGenderSymbol"},
        {CardFemaleRole, "cardFemale"},     {CardSloganTextRole, "cardSloganText"}, {CardAvatarSourceRole, "cardAvatarSource"},
    };
}

} // namespace qvl
