// Protects the search rules: when a query runs, the scope codes, the grouping of hits in their fixed order,
// which hits open and the reason for the others, the post read from a hit, titles and subtitles, and the
// content line with its cut that never splits a surrogate pair.
#include "features/search/search_display.h"
#include "features/search/search_result_model.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

// Registered so hits can be QTest data columns.
Q_DECLARE_METATYPE(qvl::SearchResultItem)

namespace {
// Sets only the fields the search rules read here; data stays empty unless post() fills it.
SearchResultItem hit(const QString &type, qint64 refId = 0, const QString &name = QString(), qint64 userStatus = 0)
{
    SearchResultItem h;
    h.searchType = type;
    h.refId = refId;
    h.name = name;
    h.userStatus = userStatus;
    return h;
}

// Defaults to a DYNAMIC hit with refId 5 that carries the given data.
SearchResultItem post(const Json &data, qint64 refId = 5, const QString &type = QStringLiteral("DYNAMIC"))
{
    SearchResultItem h = hit(type, refId);
    h.data = data;
    return h;
}

// The post's own id is 5, separate from the hit's refId, which postOfHit sets to 99.
Json postData(const Json &content)
{
    Json d = Json::object();
    d["id"] = 5;
    d["content"] = content;
    return d;
}

QString text(const std::string &utf8) { return QString::fromStdString(utf8); }

// "TYPE:name,name | TYPE:..." of one grouping.
QString layout(const QList<SearchGroup> &groups)
{
    QStringList parts;
    for (const SearchGroup &g : groups) {
        QStringList names;
        for (const SearchResultItem &h : g.hits)
            names << h.name;
        // Each group prints as TYPE:names, and the groups are joined by " | "; no groups give an
        // empty string.
        parts << g.type + QLatin1Char(':') + names.join(QLatin1Char(','));
    }
    return parts.join(QStringLiteral(" | "));
}
} // namespace

class SearchDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void canSearch_data();
    void canSearch();
    void scopesAndCaptions();
    void grouping_data();
    void grouping();
    void opening_data();
    void opening();
    void postOfHit();
    void titles_data();
    void titles();
    void subtitles_data();
    void subtitles();
    void avatars_data();
    void avatars();
};

// The tables use raw string literals, which moc does not read; it needs only the class above.
#ifndef Q_MOC_RUN

void SearchDisplayTest::canSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("can");
    QTest::newRow("empty") << "" << false;
    // The text is trimmed before checking, so blanks alone cannot start a search.
    QTest::newRow("blanks") << " \t " << false;
    QTest::newRow("word with blanks") << "  猫 " << true;
}

void SearchDisplayTest::canSearch()
{
    QFETCH(QString, text);
    QFETCH(bool, can);
    QCOMPARE(SearchDisplay::canSearch(text), can);
}

void SearchDisplayTest::scopesAndCaptions()
{
    QStringList codes, labels;
    // Scopes come in a fixed order, and each gives the code sent to the backend and the label for
    // the tab.
    for (SearchType s : SearchDisplay::scopes()) {
        codes << SearchDisplay::code(s);
        labels << SearchDisplay::label(s);
    }
    QCOMPARE(codes, (QStringList{"ALL", "USER", "TOPIC", "DYNAMIC"}));
    QCOMPARE(labels, (QStringList{"全部", "用户", "话题", "动态"}));
    QStringList captions;
    for (const char *type : {"USER", "TOPIC", "DYNAMIC", "ROOM", "UNKNOWN", "ALL"})
        captions << SearchDisplay::captionOf(QString::fromLatin1(type));
    // ROOM has a caption although it is not a scope; an unknown type and ALL both fall to "其它".
    QCOMPARE(captions, (QStringList{"用户", "话题", "动态", "语音房", "其它", "其它"}));
}

void SearchDisplayTest::grouping_data()
{
    QTest::addColumn<QList<SearchResultItem>>("hits");
    QTest::addColumn<QString>("layout");
    QTest::newRow("none") << QList<SearchResultItem>() << "";
    // Groups follow a fixed type order while the hits inside keep the backend's order: d1 before
    // d2, u1 before u2.
    QTest::newRow("fixed order, backend order inside")
        << QList<SearchResultItem>{hit("ROOM", 0, "r1"), hit("DYNAMIC", 0, "d1"), hit("USER", 0, "u1"),
                                   hit("TOPIC", 0, "t1"), hit("USER", 0, "u2"), hit("DYNAMIC", 0, "d2")}
        << "USER:u1,u2 | TOPIC:t1 | DYNAMIC:d1,d2 | ROOM:r1";
    // Types are trimmed and upper-cased before grouping, so " user " and "User" join USER.
    QTest::newRow("lower case and blanks") << QList<SearchResultItem>{hit(" user ", 0, "a"), hit("User", 0, "b")}
                                           << "USER:a,b";
    // Worked: empty and blank types form UNKNOWN, which follows the fixed types; LIVE and ALL come
    // after it in the order they first appear, l1 before a1.
    QTest::newRow("others after the known, by first occurrence")
        << QList<SearchResultItem>{hit("LIVE", 0, "l1"), hit("ALL", 0, "a1"), hit("", 0, "e1"), hit("USER", 0, "u1"),
                                   hit("all", 0, "a2"), hit("live", 0, "l2"), hit("  ", 0, "e2")}
        << "USER:u1 | UNKNOWN:e1,e2 | LIVE:l1,l2 | ALL:a1,a2";
}

void SearchDisplayTest::grouping()
{
    QFETCH(QList<SearchResultItem>, hits);
    QFETCH(QString, layout);
    QCOMPARE(::layout(SearchDisplay::group(hits)), layout);
}

void SearchDisplayTest::opening_data()
{
    QTest::addColumn<SearchResultItem>("hit");
    QTest::addColumn<bool>("canOpen");
    QTest::addColumn<QString>("reason");
    const QString unsupported = QStringLiteral("暂不支持打开该结果");
    QTest::newRow("user") << hit("USER", 7) << true << "";
    QTest::newRow("user in lower case") << hit("user", 7) << true << "";
    // A user hit needs a positive refId to open.
    QTest::newRow("user without id") << hit("USER", 0) << false << unsupported;
    QTest::newRow("cancelled user") << hit("USER", 7, "x", 1) << false << "该用户已注销";
    // The cancelled check comes before the id check, so its reason wins even without an id.
    QTest::newRow("cancelled user without id") << hit("USER", 0, "x", 1) << false << "该用户已注销";
    // A topic opens by its name, so blanks around it are fine.
    QTest::newRow("topic") << hit("TOPIC", 0, " 猫 ") << true << "";
    QTest::newRow("topic without name") << hit("TOPIC", 3, "  ") << false << unsupported;
    QTest::newRow("post") << post(postData("hi")) << true << "";
    QTest::newRow("post without data") << hit("DYNAMIC", 5) << false << unsupported;
    // The post's id must be a number; the string "5" does not count.
    QTest::newRow("post with a wrongly typed id") << post(Json{{"id", "5"}}) << false << unsupported;
    QTest::newRow("post data that is not an object") << post(Json::array({1, 2})) << false << unsupported;
    QTest::newRow("room") << hit("ROOM", 3, "房间") << false << "PC 端暂不支持语音房";
    // Rooms never open on PC, whatever the user status.
    QTest::newRow("cancelled room") << hit("ROOM", 3, "房间", 1) << false << "PC 端暂不支持语音房";
    // ALL is not a result type, so it is unsupported like an empty type.
    QTest::newRow("no type sent") << hit("ALL", 3, "x") << false << unsupported;
    QTest::newRow("empty type") << hit("", 3, "x") << false << unsupported;
}

void SearchDisplayTest::opening()
{
    QFETCH(SearchResultItem, hit);
    QFETCH(bool, canOpen);
    QFETCH(QString, reason);
    QCOMPARE(SearchDisplay::canOpen(hit), canOpen);
    QCOMPARE(SearchDisplay::openBlockReason(hit), reason);
}

void SearchDisplayTest::postOfHit()
{
    Json data = postData("今天天气");
    data["likeCount"] = 3;
    // The type is trimmed and matched without regard to case, and the id comes from data (5), not
    // from refId (99).
    const auto item = SearchDisplay::dynamicOf(post(data, 99, QStringLiteral(" dynamic")));
    QVERIFY(item.has_value());
    QCOMPARE(item->id, 5);
    QCOMPARE(item->content, QStringLiteral("今天天气"));
    QCOMPARE(item->likeCount, 3);
    // Any type other than DYNAMIC yields no post, even with valid data.
    QVERIFY(!SearchDisplay::dynamicOf(post(data, 99, QStringLiteral("USER"))));
    // Data without an id yields no post.
    QVERIFY(!SearchDisplay::dynamicOf(post(Json{{"content", 12}})));
}

void SearchDisplayTest::titles_data()
{
    QTest::addColumn<SearchResultItem>("hit");
    QTest::addColumn<QString>("title");
    QTest::newRow("name trimmed") << hit("USER", 7, " 小林 ") << "小林";
    // Fallbacks depend on the type; only users use the id or "未知用户".
    QTest::newRow("user without name") << hit("USER", 7, "  ") << "用户7";
    QTest::newRow("user without name or id") << hit("USER", 0) << "未知用户";
    QTest::newRow("post without name") << hit("DYNAMIC", 12) << "动态 #12";
    // A post keeps "#0" rather than falling back.
    QTest::newRow("post without name or id") << hit("dynamic", 0) << "动态 #0";
    QTest::newRow("topic without name") << hit("TOPIC", 4) << "话题";
    QTest::newRow("room without name") << hit("ROOM", 4) << "未命名";
    QTest::newRow("no type, no name") << hit("ALL", 4) << "未命名";
    // Titles are not cut, so 61 characters plus an emoji stay whole.
    QTest::newRow("long emoji name kept whole") << hit("USER", 1, QString(61, QChar(u'字')) + QStringLiteral("😀"))
                                                << QString(61, QChar(u'字')) + QStringLiteral("😀");
}

void SearchDisplayTest::titles()
{
    QFETCH(SearchResultItem, hit);
    QFETCH(QString, title);
    QCOMPARE(SearchDisplay::titleOf(hit), title);
}

void SearchDisplayTest::subtitles_data()
{
    QTest::addColumn<SearchResultItem>("hit");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("content");
    const QString sixty(60, QChar(u'a'));
    QTest::newRow("user") << hit("USER", 7) << "ID：7" << "";
    // With no id a user has no subtitle.
    QTest::newRow("user without id") << hit("USER", 0) << "" << "";
    QTest::newRow("cancelled user") << hit("user", 7, "x", 1) << "已注销" << "";
    QTest::newRow("topic") << hit("TOPIC", 1, "猫") << "点开看该话题下的动态" << "";
    QTest::newRow("room") << hit("ROOM") << "语音房（PC 端暂不支持）" << "";
    QTest::newRow("other") << hit("LIVE", 3) << "" << "";
    QTest::newRow("post without data") << hit("DYNAMIC", 3) << "动态" << "";
    QTest::newRow("post text trimmed") << post(postData("  早上好 ")) << "早上好" << "早上好";
    // A post with blank, missing or null content falls back to "动态" in the subtitle and gives an
    // empty content line.
    QTest::newRow("post blank text") << post(postData("   ")) << "动态" << "";
    QTest::newRow("post without content") << post(Json{{"id", 1}}) << "动态" << "";
    QTest::newRow("post with null content") << post(Json{{"content", nullptr}}) << "动态" << "";
    QTest::newRow("structured content text") << post(postData(R"({"images":["a.png"]})")) << "[媒体内容]"
                                             << "[媒体内容]";
    // Text that starts with { or [ after trimming counts as media, like a JSON object.
    QTest::newRow("array content text") << post(postData(" [1]")) << "[媒体内容]" << "[媒体内容]";
    QTest::newRow("object content") << post(postData(Json{{"url", "a"}})) << "[媒体内容]" << "[媒体内容]";
    // A number is shown as its text form.
    QTest::newRow("number content") << post(postData(12.5)) << "12.5" << "12.5";
    QTest::newRow("60 units whole") << post(postData(sixty.toStdString())) << sixty << sixty;
    // Worked: the cut is 60 UTF-16 units plus "…", so 60 a's stay whole and 61 become 60 plus "…".
    QTest::newRow("61 units cut") << post(postData((sixty + QStringLiteral("b")).toStdString())) << sixty + "…"
                                  << sixty + "…";
    const QString fiftyNine(59, QChar(u'a'));
    // Fifty-nine a's plus the high surrogate would end the cut inside a pair, so the emoji goes
    // and "…" follows the a's.
    QTest::newRow("emoji across the cut keeps out")
        << post(postData((fiftyNine + QStringLiteral("😀b")).toStdString())) << fiftyNine + "…" << fiftyNine + "…";
    const QString fiftyEight(58, QChar(u'a'));
    // Fifty-eight a's plus the emoji fill exactly 60 units, so the emoji stays and the following b
    // is cut.
    QTest::newRow("emoji before the cut kept whole")
        << post(postData((fiftyEight + QStringLiteral("😀b")).toStdString())) << fiftyEight + text("😀…")
        << fiftyEight + text("😀…");
    // The subtitle follows the hit's type, but the content line reads the data whatever the type.
    QTest::newRow("content of a non-post hit") << post(postData("hi"), 1, QStringLiteral("TOPIC"))
                                               << "点开看该话题下的动态" << "hi";
}

void SearchDisplayTest::subtitles()
{
    QFETCH(SearchResultItem, hit);
    QFETCH(QString, subtitle);
    QFETCH(QString, content);
    QCOMPARE(SearchDisplay::subtitleOf(hit), subtitle);
    QCOMPARE(SearchDisplay::dynamicContentOf(hit), content);
}

// A user hit's avatar loads only from http or https, like every other avatar; other hits show their icon.
void SearchDisplayTest::avatars_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("avatar");
    // The address is trimmed before it is checked.
    QTest::newRow("https") << "USER" << " https://cdn.example.com/a.png " << "https://cdn.example.com/a.png";
    QTest::newRow("http") << "USER" << "http://10.0.0.2/a.png" << "http://10.0.0.2/a.png";
    // Only http and https with a host are accepted; files, shares, inline data and resources all
    // give an empty avatar.
    QTest::newRow("local file") << "USER" << "file:///tmp/secret.png" << "";
    QTest::newRow("share") << "USER" << "file://server/share/a.png" << "";
    QTest::newRow("share path") << "USER" << "\\\\server\\share\\a.png" << "";
    QTest::newRow("inline blob") << "USER" << "data:image/png;base64,iVBORw0KGgo=" << "";
    QTest::newRow("resource") << "USER" << "qrc:/qt/qml/Quorvel/assets/images/logo.png" << "";
    // A scheme with no host is refused too.
    QTest::newRow("no host") << "USER" << "http:///a.png" << "";
    // Only user hits carry an avatar, so a topic's address is ignored.
    QTest::newRow("a topic's address") << "TOPIC" << "https://cdn.example.com/a.png" << "";
}

void SearchDisplayTest::avatars()
{
    QFETCH(QString, type);
    QFETCH(QString, address);
    QFETCH(QString, avatar);
    SearchResultItem h = hit(type, 3, QStringLiteral("某人"));
    h.avatar = address;
    // A fresh model per row, filled through setHits so the avatar rule is read through AvatarRole
    // as a view would read it.
    SearchResultModel model;
    model.setHits({h});
    QCOMPARE(model.count(), 1);
    QCOMPARE(model.index(0).data(SearchResultModel::AvatarRole).toString(), avatar);
}

#endif

QVL_TEST_MAIN(SearchDisplayTest)
#include "search_display_test.moc"
