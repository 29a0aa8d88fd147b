/*
 * Serves the notice and search paths of the backend fake from state a test sets up. Notices are
 * kept per category, newest first; noticeList pages them, the two read paths mark them read in
 * place so unread() and later pages see it, and search answers from hits keyed by scope and query.
 * Delays, refusals and the search code are read at each request, so a test may change them between
 * calls. pushUnread sends an unread-count event through the fake's push.
 */
#include "social_backend.h"

#include <QUrlQuery>

namespace qvl::test {

namespace {
qint64 queryInt(const RecordedRequest &r, const char *key, qint64 fallback)
{
    bool ok = false;
    // A missing key or a value that is no number leaves ok false and gives the fallback:
    // "pageNum=x" yields 1 in noticeList.
    const qint64 v = QUrlQuery(r.query).queryItemValue(QString::fromLatin1(key)).toLongLong(&ok);
    return ok ? v : fallback;
}

FakeReply delayed(FakeReply reply, int ms)
{
    reply.delayMs = ms;
    return reply;
}
} // namespace

SocialBackend::SocialBackend(BackendFake &fake) : _fake(fake)
{
    fake.route("GET", "/app/announcement/noticeList", [this](const RecordedRequest &r) { return noticeList(r); });
    fake.route("GET", "/app/announcement/readNotice", [this](const RecordedRequest &r) {
        // A refused read answers before any notice changes, so isRead stays as it was; the read
        // delay still applies.
        if (refuseReads)
            return delayed(FakeReply::json(FakeJson{{"code", 500}, {"msg", "操作失败"}}), readDelayMs);
        const qint64 id = queryInt(r, "id", 0);
        // The request carries only the id, so every category is searched; an unknown id changes
        // nothing and still answers 200.
        for (auto &list : _notices)
            for (FakeJson &n : list)
                if (n["id"].get<qint64>() == id)
                    n["isRead"] = 1;
        return delayed(FakeReply::json(FakeJson{{"code", 200}, {"msg", "操作成功"}}), readDelayMs);
    });
    fake.route("GET", "/app/announcement/readAllNotice", [this](const RecordedRequest &r) {
        if (refuseReads)
            return delayed(FakeReply::json(FakeJson{{"code", 500}, {"msg", "操作失败"}}), readDelayMs);
        // operator[] creates an empty category for an unknown type, so marking it all read answers
        // 200 with nothing changed.
        for (FakeJson &n : _notices[int(queryInt(r, "type", 0))])
            n["isRead"] = 1;
        return delayed(FakeReply::json(FakeJson{{"code", 200}, {"msg", "操作成功"}}), readDelayMs);
    });
    fake.route("POST", "/app/dynamic/search", [this](const RecordedRequest &r) {
        const FakeJson body = r.json();
        // A missing, non-object or non-string field becomes an empty string, which still takes
        // part in the key.
        const QString scope = body.is_object() && body.contains("searchType") && body["searchType"].is_string()
                                  ? QString::fromStdString(body["searchType"].get<std::string>()) : QString();
        const QString query = body.is_object() && body.contains("searchContent") && body["searchContent"].is_string()
                                  ? QString::fromStdString(body["searchContent"].get<std::string>()) : QString();
        // Looked up by the query text alone, whatever the scope, and applied to the failing answer
        // as well.
        const int delay = searchDelayMs.value(query, 0);
        if (searchCode != 200)
            return delayed(FakeReply::json(FakeJson{{"code", searchCode}, {"msg", searchMsg.toStdString()}}), delay);
        // Joined with a newline exactly as setHits does; a pair never set answers an empty array.
        const FakeJson hits = _hits.value(scope + QLatin1Char('\n') + query, FakeJson::array());
        return delayed(FakeReply::json(FakeJson{{"code", 200}, {"msg", "搜索成功"}, {"data", hits}}), delay);
    });
}

qint64 SocialBackend::addNotice(int category, const QString &messageType, bool read, const QString &refId, qint64 about,
                                const QString &title, const QString &content)
{
    // Ids come from nextId and rise by one per notice, across all categories.
    const qint64 id = nextId++;
    FakeJson n = {{"id", id},
                  {"userId", addressee},
                  {"targetUserId", about},
                  {"messageType", messageType.toStdString()},
                  {"title", title.toStdString()},
                  {"content", (content.isEmpty() ? QStringLiteral("通知 %1").arg(id) : content).toStdString()},
                  {"extraData", ""},
                  {"isRead", read ? 1 : 0},
                  {"isDeleted", 0},
                  {"readTime", ""},
                  {"sendTime", "2024-05-01 08:00:00"},
                  {"createTime", "2024-05-01 08:00:00"},
                  {"refId", refId.toStdString()}};
    // Prepending makes the newest notice the first record of page 1.
    _notices[category].prepend(n);
    return id;
}

void SocialBackend::addNotices(int category, const QString &messageType, int n)
{
    for (int i = 0; i < n; ++i)
        addNotice(category, messageType);
}

int SocialBackend::unread(int category) const
{
    int n = 0;
    // Counts isRead of 0 in one category, so it reflects the read paths' changes.
    for (const FakeJson &notice : _notices.value(category))
        if (notice["isRead"].get<int>() == 0)
            ++n;
    return n;
}

FakeReply SocialBackend::noticeList(const RecordedRequest &r)
{
    const int type = int(queryInt(r, "type", 0));
    const int delay = listDelayMs.value(type, 0);
    if (failingLists.contains(type))
        return delayed(FakeReply::json(FakeJson{{"code", 500}, {"msg", "服务繁忙"}}), delay);
    // Page numbers and sizes below 1 become 1.
    const int pageNum = int(std::max<qint64>(1, queryInt(r, "pageNum", 1)));
    const int pageSize = int(std::max<qint64>(1, queryInt(r, "pageSize", 20)));
    const QList<FakeJson> all = _notices.value(type);
    FakeJson records = FakeJson::array();
    // Example: 45 notices, pageNum 3 and pageSize 20 copy indexes 40 to 44; pageNum 4 starts at 60
    // and gives an empty records array while total stays 45.
    for (qsizetype i = qsizetype(pageNum - 1) * pageSize; i < std::min<qsizetype>(all.size(), qsizetype(pageNum) * pageSize); ++i)
        records.push_back(all.at(i));
    const qsizetype total = all.size();
    // pages rounds up: 45 notices with size 20 give 3, no notices give 0.
    return delayed(FakeReply::json(FakeJson{{"code", 200},
                                             {"msg", "查询成功"},
                                             {"data",
                                              {{"records", records},
                                               {"total", total},
                                               {"size", pageSize},
                                               {"current", pageNum},
                                               {"pages", (total + pageSize - 1) / pageSize}}}}),
                   delay);
}

void SocialBackend::setHits(const QString &scope, const QString &query, const FakeJson &hits)
{
    _hits.insert(scope + QLatin1Char('\n') + query, hits);
}

bool SocialBackend::pushUnread(const QString &code, const FakeJson &count)
{
    FakeJson data = {{"noticeCode", code.toStdString()}};
    // A count that is_discarded() leaves the field out, so a test can send the event without a
    // count.
    if (!count.is_discarded())
        data["count"] = count;
    // Returns whatever the fake's push reports.
    return _fake.push(FakeJson{{"type", "NOTICE_UNREAD"}, {"data", data}});
}

} // namespace qvl::test
