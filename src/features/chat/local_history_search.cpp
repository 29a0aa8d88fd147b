/*
 * Searches the whole history of the open conversation on the client and shows the hits.
 * LocalHistorySearch fetches the conversation's pages once per opening, up to kMaxPages, and
 * caches them. It filters them with MessageSearch by category and the search field's text, then
 * hands the hits to HistorySearchResultModel, which splits each hit's text around the query for
 * highlighting. After each await it checks that the object still exists and the same conversation
 * is open, and drops results that arrive late. Changing the conversation or the session clears the
 * cache and leaves search mode.
 */
#include "local_history_search.h"

#include "core/session_bootstrap.h"
#include "core/text_bounds.h"
#include "features/chat/conversation_display.h"
#include "features/chat/conversation_race.h"
#include "features/chat/message_search.h"
#include "shared/api/im_api.h"
#include "shared/models/session_user.h"
#include "shared/services/toast.h"
#include "shared/utils/log.h"

#include <QPointer>

namespace qvl {

// ---- Results

void HistorySearchResultModel::setResults(const QList<ImMessage> &results, const QString &query, qint64 selfId)
{
    _query = query;
    _selfId = selfId;
    resetRows(results);
}

QString HistorySearchResultModel::senderTag(const ImMessage &message, qint64 selfId)
{
    // With a self id of 0, every message is tagged as the partner's.
    return selfId > 0 && message.senderId == selfId ? QString::fromUtf8("我") : QString::fromUtf8("对方");
}

QVariant HistorySearchResultModel::roleData(const ImMessage &m, int role) const
{
    switch (role) {
    case MessageIdRole:
        return m.id;
    case MineRole:
        return _selfId > 0 && m.senderId == _selfId;
    case SenderTagRole:
        return senderTag(m, _selfId);
    // What the hit shows is bounded; the search itself reads the whole text.
    case PlainTextRole:
        return TextBounds::block(MessageSearch::plainTextOf(m));
    case BeforeRole:
        // The split is recomputed for each role, using the trimmed query stored by setResults.
        return TextBounds::lineTail(MessageSearch::split(MessageSearch::plainTextOf(m), _query).before);
    case MatchRole:
        return TextBounds::line(MessageSearch::split(MessageSearch::plainTextOf(m), _query).match);
    case AfterRole:
        return TextBounds::block(MessageSearch::split(MessageSearch::plainTextOf(m), _query).after);
    case TimeTextRole:
        return ConversationDisplay::time(m.createdAt);
    default:
        return {};
    }
}

QHash<int, QByteArray> HistorySearchResultModel::recordRoleNames() const
{
    return {{MessageIdRole, "messageId"}, {MineRole, "mine"},   {SenderTagRole, "senderTag"},
            {PlainTextRole, "plainText"}, {BeforeRole, "before"}, {MatchRole, "match"},
            {AfterRole, "after"},         {TimeTextRole, "timeText"}};
}

// ---- The search

LocalHistorySearch::LocalHistorySearch(QObject *parent) : QObject(parent), _selfId(SessionUser::id())
{
    // The start text is the one for a blank query.
    _emptyText = emptyTextFor(QString());
    // Another user's session: nothing of the last one's history stays.
    connect(&SessionEvents::instance(), &SessionEvents::generationChanged, this, [this] {
        _selfId = SessionUser::id();
        setConversation(QString());
    });
}

QStringList LocalHistorySearch::categoryKeys()
{
    return {QStringLiteral("all"),  QStringLiteral("text"), QStringLiteral("media"), QStringLiteral("voice"),
            QStringLiteral("gift"), QStringLiteral("call"), QStringLiteral("file"),  QStringLiteral("system")};
}

QStringList LocalHistorySearch::categoryLabels()
{
    return {QString::fromUtf8("全部"), QString::fromUtf8("文字"), QString::fromUtf8("图片视频"),
            QString::fromUtf8("语音"), QString::fromUtf8("礼物"), QString::fromUtf8("通话"),
            QString::fromUtf8("文件"), QString::fromUtf8("系统")};
}

QString LocalHistorySearch::emptyTextFor(const QString &searchText)
{
    const QString text = searchText.trimmed();
    if (text.isEmpty())
        return QString::fromUtf8("没有该分类的记录");
    return QString::fromUtf8("没有找到「") + text + QString::fromUtf8("」相关的聊天记录");
}

void LocalHistorySearch::setConversation(const QString &conversationId)
{
    _conversationId = conversationId;
    // The cache belongs to one conversation id; clearing it makes the next search fetch again.
    _historyCache.reset();
    _historyConversationId.clear();
    exitSearch();
}

void LocalHistorySearch::setSearchInput(const QString &text)
{
    if (text == _searchInput)
        return;
    _searchInput = text;
    emit searchInputChanged();
}

void LocalHistorySearch::setSearching(bool value)
{
    if (value == _searching)
        return;
    _searching = value;
    emit searchingChanged();
}

void LocalHistorySearch::setSearchLoading(bool value)
{
    if (value == _searchLoading)
        return;
    _searchLoading = value;
    emit searchLoadingChanged();
}

void LocalHistorySearch::setSearchTruncated(bool value)
{
    if (value == _searchTruncated)
        return;
    _searchTruncated = value;
    emit searchTruncatedChanged();
}

void LocalHistorySearch::setResults(const QList<ImMessage> &results, const QString &query)
{
    _resultMessages = results;
    // The query is trimmed for highlighting; emptyTextFor trims its own copy.
    _results.setResults(results, query.trimmed(), _selfId);
    const QString empty = emptyTextFor(query);
    if (empty != _emptyText) {
        _emptyText = empty;
        emit emptyTextChanged();
    }
}

QCoro::Task<void> LocalHistorySearch::enter()
{
    setSearching(true);
    co_await search();
}

QCoro::Task<void> LocalHistorySearch::chooseCategory(QString key)
{
    // The search reruns even when the category has not changed.
    if (key != _searchCategory) {
        _searchCategory = key;
        emit searchCategoryChanged();
    }
    co_await search();
}

void LocalHistorySearch::exitSearch()
{
    // The category stays for the next search.
    setSearching(false);
    setSearchInput(QString());
    setResults({}, QString());
    setSearchTruncated(false);
}

void LocalHistorySearch::openResult(const QString &messageId)
{
    QString time;
    // The time is read before exitSearch clears _resultMessages. If no message has that id, the
    // toast shows an empty time.
    for (const ImMessage &m : std::as_const(_resultMessages))
        if (m.id == messageId) {
            time = ConversationDisplay::time(m.createdAt);
            break;
        }
    exitSearch();
    emit closeRequested();
    Toast::show(QString::fromUtf8("搜索"), QString::fromUtf8("该消息时间：") + time);
}

QCoro::Task<void> LocalHistorySearch::search()
{
    const QString started = _conversationId;
    // Without a conversation, nothing runs and the loading flag is left as it is.
    if (started.isEmpty())
        co_return;
    // The QPointer becomes null if the object is destroyed during an await, and no member may be
    // touched after that.
    QPointer<LocalHistorySearch> self(this);
    setSearchLoading(true);
    try {
        const QList<ImMessage> history = co_await loadAllHistory();
        if (!self)
            co_return;
        // A result for a conversation that is no longer open is discarded, but loading is still
        // cleared below.
        if (!ConversationRace::isStale(_conversationId, started)) {
            // The field's text is read after the await, so the latest input is searched.
            const QString query = _searchInput;
            setResults(MessageSearch::filter(history, _searchCategory, query), query);
            // A history of kTruncatedAt messages or more marks the results as possibly incomplete.
            setSearchTruncated(history.size() >= kTruncatedAt);
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // The results stay as they were.
        Log::line(QString::fromUtf8("⚠️ [ChatDetail] 搜索消息失败: ") + QString::fromUtf8(e.what()));
    }
    // Reached after success, a stale result or a failure, unless the object was destroyed.
    setSearchLoading(false);
}

QCoro::Task<QList<ImMessage>> LocalHistorySearch::loadAllHistory()
{
    const QString started = _conversationId;
    if (started.isEmpty())
        co_return QList<ImMessage>();
    // The cache serves only the conversation it was fetched for.
    if (_historyCache && _historyConversationId == started) {
        // A copy: QCoro moves out of the returned expression, which would leave the cache empty.
        QList<ImMessage> cached = *_historyCache; // fetched once per opening
        co_return cached;
    }
    QPointer<LocalHistorySearch> self(this);
    QList<ImMessage> all;
    // An empty page, or a page shorter than kMessagePageSize, is the last one. Fetching also stops
    // after kMaxPages even when more exist.
    for (int page = 0; page < kMaxPages; ++page) {
        // A failed page throws: nothing is stored, and the next search asks again.
        const QList<ImMessage> messages = co_await ImApi::require(ImApi::messages(started, page));
        // A switch of conversation mid-load returns an empty list and caches nothing; search's own
        // stale check then ignores it.
        if (!self || _conversationId != started)
            co_return QList<ImMessage>();
        if (messages.isEmpty())
            break;
        all.append(messages);
        if (messages.size() < ImApi::kMessagePageSize)
            break;
    }
    // Only a load that finished without a switch or a failure is cached.
    _historyCache = all;
    _historyConversationId = started;
    co_return all;
}

} // namespace qvl
