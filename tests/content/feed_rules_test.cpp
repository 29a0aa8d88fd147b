// Protects the feed's display rules (names, times, distance, topics, media kind, image and cover addresses,
// copy text, comment flattening), the media layout with its grid and viewer, and the optimistic toggles
// with their rollback.
#include "core/feed_display.h"
#include "core/feed_media_view.h"
#include "features/feed/feed_optimistic.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>
#include <limits>

using namespace qvl;

namespace {
// Builds a post in which only the media fields matter to the media rules. The id is fixed at 7 and
// every other field keeps its default, so each row's url and duration alone decide the result.
DynamicItem postWith(const QString &contentUrl, qint64 duration = 0)
{
    DynamicItem p;
    p.id = 7;
    p.contentUrl = contentUrl;
    p.duration = duration;
    return p;
}

// Maps the enum to text so that a failing QCOMPARE prints a readable name. "?" is reached only for
// a value that none of the three cases names.
QString kindName(FeedMediaKind k)
{
    switch (k) {
    case FeedMediaKind::none: return "none";
    case FeedMediaKind::image: return "image";
    case FeedMediaKind::video: return "video";
    }
    return "?";
}

// A chain of replies depth levels deep below one top-level comment, ids 1, 2, 3, ...
DynamicComment chain(int depth)
{
    DynamicComment c;
    c.id = depth + 1;
    // Builds the thread from the innermost reply outward. For example, chain(2) starts with id 3,
    // wraps it in id 2 and then in id 1, giving 1 → 2 → 3. So depth levels of replies sit under
    // the top comment, with depth + 1 comments in all.
    for (int d = depth - 1; d >= 0; --d) {
        DynamicComment parent;
        parent.id = d + 1;
        parent.children = {c};
        c = parent;
    }
    return c;
}
} // namespace

// QTest runs each slot that has a matching _data slot once for every row that _data slot adds, and
// QFETCH reads that row's columns by name.
class FeedRulesTest : public QObject {
    Q_OBJECT

private slots:
    void authorNames_data();
    void authorNames();
    void distances_data();
    void distances();
    void places();
    void topics();
    void times_data();
    void times();
    void mediaKinds_data();
    void mediaKinds();
    void imageUrls_data();
    void imageUrls();
    void covers_data();
    void covers();
    void copyTexts_data();
    void copyTexts();
    void commenterNames_data();
    void commenterNames();
    void flattening();
    void flatteningDeepThread();
    void layouts_data();
    void layouts();
    void grid_data();
    void grid();
    void videoTargets_data();
    void videoTargets();
    void viewer();
    void likes_data();
    void likes();
    void collectsAndComments();
};

#ifndef Q_MOC_RUN

void FeedRulesTest::authorNames_data()
{
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("user");
    QTest::addColumn<qint64>("userId");
    QTest::addColumn<QString>("name");
    // Names are trimmed before use. A nick that trims to empty falls back to the trimmed user
    // name, then to the id text, and an id of zero or below gives the anonymous text.
    QTest::newRow("nick trimmed") << " 小红 " << "bob" << qint64(3) << "小红";
    QTest::newRow("blank nick, user name") << "  " << " bob " << qint64(3) << "bob";
    QTest::newRow("nothing, no id") << "" << " " << qint64(0) << "匿名用户";
    QTest::newRow("nothing, negative id") << "" << "" << qint64(-1) << "匿名用户";
    QTest::newRow("nothing, id 42") << "" << "" << qint64(42) << "用户42";
}

void FeedRulesTest::authorNames()
{
    QFETCH(QString, nick);
    QFETCH(QString, user);
    QFETCH(qint64, userId);
    QFETCH(QString, name);
    DynamicItem p;
    p.nickName = nick;
    p.userName = user;
    p.userId = userId;
    p.anonymous = 1; // the views look at the mark themselves
    QCOMPARE(FeedDisplay::authorName(p), name);
}

void FeedRulesTest::distances_data()
{
    QTest::addColumn<double>("metres");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "";
    QTest::newRow("negative") << -5.0 << "";
    // 12.5 is exactly half and must round to 13. 999.6 rounds to 1000 yet stays in metres, so the
    // switch to km is decided on the unrounded value. Exactly 1000 becomes "1.0km" with one
    // decimal, and 12345 becomes 12.3km. Zero, negative, NaN and infinity all give empty text.
    QTest::newRow("half rounds up") << 12.5 << "13m";
    QTest::newRow("999.4") << 999.4 << "999m";
    QTest::newRow("999.6 stays metres") << 999.6 << "1000m";
    QTest::newRow("1000") << 1000.0 << "1.0km";
    QTest::newRow("12345") << 12345.0 << "12.3km";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "";
}

void FeedRulesTest::distances()
{
    QFETCH(double, metres);
    QFETCH(QString, text);
    DynamicItem p;
    p.distance = metres;
    QCOMPARE(FeedDisplay::distanceText(p), text);
}

void FeedRulesTest::places()
{
    DynamicItem p;
    p.locationText = " 杭州 ";
    // Only showLocation equal to 1 shows the trimmed place; both 0 and 2 hide it.
    p.showLocation = 1;
    QCOMPARE(FeedDisplay::locationText(p), "杭州");
    p.showLocation = 0;
    QCOMPARE(FeedDisplay::locationText(p), "");
    p.showLocation = 2;
    QCOMPARE(FeedDisplay::locationText(p), "");
}

void FeedRulesTest::topics()
{
    DynamicItem p;
    QCOMPARE(FeedDisplay::topicsText(p), "");
    // Topics with no name or a blank name are skipped. The rest are trimmed, prefixed with # and
    // joined by single spaces in list order.
    p.topics = {Topic{1, QString(" 旅行 "), 1}, Topic{2, std::nullopt, 1}, Topic{3, QString("  "), 1},
                Topic{4, QString("美食"), 1}};
    QCOMPARE(FeedDisplay::topicsText(p), "#旅行 #美食");
}

void FeedRulesTest::times_data()
{
    QTest::addColumn<QString>("createTime");
    QTest::addColumn<QString>("timeAgo");
    QTest::addColumn<QString>("post");
    QTest::addColumn<QString>("comment");
    // With now fixed at 08:30, 08:25 the same day reads as five minutes ago. 08:00 on the previous
    // day, written with slashes, gives the yesterday text. A time that cannot be parsed is shown
    // trimmed as it stands. Only the comment is given a timeAgo, and when it is not blank it is
    // shown trimmed instead of the computed text.
    QTest::newRow("blank") << "  " << "" << "" << "";
    QTest::newRow("five minutes ago") << "2024-05-01 08:25:00" << "" << "5 分钟前" << "5 分钟前";
    QTest::newRow("slashes") << "2024/04/30 08:00:00" << "" << "昨天" << "昨天";
    QTest::newRow("unreadable kept trimmed") << " 刚才 " << "" << "刚才" << "刚才";
    QTest::newRow("server's time ago wins") << "2024-05-01 08:25:00" << " 3分钟前 " << "5 分钟前" << "3分钟前";
}

void FeedRulesTest::times()
{
    QFETCH(QString, createTime);
    QFETCH(QString, timeAgo);
    QFETCH(QString, post);
    QFETCH(QString, comment);
    // A fixed now keeps the relative texts the same whenever the test runs.
    const QDateTime now(QDate(2024, 5, 1), QTime(8, 30));
    DynamicItem p;
    p.createTime = createTime;
    QCOMPARE(FeedDisplay::timeText(p, now), post);
    DynamicComment c;
    c.createTime = createTime;
    c.timeAgo = timeAgo;
    QCOMPARE(FeedDisplay::commentTime(c, now), comment);
}

void FeedRulesTest::mediaKinds_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QString>("kind");
    // Any positive duration makes a post a video whatever its address. Otherwise the kind comes
    // from the address's extension, matched without regard to case and still matched with a query
    // string after it. A blank address gives none.
    QTest::newRow("no address") << "  " << qint64(0) << "none";
    QTest::newRow("image") << "https://a.example/1.jpg" << qint64(0) << "image";
    QTest::newRow("upper-case MP4 with a query") << "https://a.example/v.MP4?x=1" << qint64(0) << "video";
    QTest::newRow("m3u8") << "https://a.example/live.m3u8" << qint64(0) << "video";
    QTest::newRow("mkv") << "http://a.example/a.mkv" << qint64(0) << "video";
    QTest::newRow("duration wins over an image") << "https://a.example/1.jpg" << qint64(3) << "video";
    QTest::newRow("duration without address") << "" << qint64(1) << "video";
}

void FeedRulesTest::mediaKinds()
{
    QFETCH(QString, url);
    QFETCH(qint64, duration);
    QFETCH(QString, kind);
    QCOMPARE(kindName(FeedDisplay::mediaKind(postWith(url, duration))), kind);
}

void FeedRulesTest::imageUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QStringList>("urls");
    QTest::newRow("first without prefix, trailing comma")
        << "a.example/0.jpg, https://a.example/1.jpg ,http://a.example/2.jpg," << qint64(0)
        << QStringList{"https://a.example/1.jpg", "http://a.example/2.jpg"};
    // A post judged to be a video yields no image list, even when its address looks like an image.
    QTest::newRow("video gives none") << "https://a.example/1.jpg" << qint64(5) << QStringList{};
    QTest::newRow("blank") << " " << qint64(0) << QStringList{};
    QTest::newRow("other schemes refused")
        << "file:///etc/passwd,httpx://a.example/1.jpg,javascript:alert(1),https://a.example/3.jpg" << qint64(0)
        << QStringList{"https://a.example/3.jpg"};
    QTest::newRow("prefix without a host") << "http://,https:///x.jpg" << qint64(0) << QStringList{};
    QTest::newRow("upper-case prefix is not as written") << "HTTPS://a.example/1.jpg" << qint64(0) << QStringList{};
}

void FeedRulesTest::imageUrls()
{
    QFETCH(QString, url);
    QFETCH(qint64, duration);
    QFETCH(QStringList, urls);
    QCOMPARE(FeedDisplay::imageUrlsOf(postWith(url, duration)), urls);
}

void FeedRulesTest::covers_data()
{
    QTest::addColumn<QString>("cover");
    QTest::addColumn<QString>("shown");
    // Only the trimmed https cover passes. Relative paths, file addresses, an empty value and a
    // scheme that merely begins with http all give empty text.
    QTest::newRow("https trimmed") << " https://a.example/c.jpg " << "https://a.example/c.jpg";
    QTest::newRow("relative") << "/c.jpg" << "";
    QTest::newRow("file") << "file:///c.jpg" << "";
    QTest::newRow("http-like scheme") << "httpfoo://a.example/c.jpg" << "";
    QTest::newRow("empty") << "" << "";
}

void FeedRulesTest::covers()
{
    QFETCH(QString, cover);
    QFETCH(QString, shown);
    DynamicItem p = postWith("https://a.example/v.mp4");
    p.coverUrl = cover;
    QCOMPARE(FeedDisplay::videoCoverOf(p), shown);
}

void FeedRulesTest::copyTexts_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("copy");
    // Copy text is the trimmed content with its inner line breaks kept. Content shaped like a JSON
    // list or object, even with leading spaces, copies as empty.
    QTest::newRow("plain trimmed") << "  你好\n世界 " << "你好\n世界";
    QTest::newRow("list payload") << " [1,2]" << "";
    QTest::newRow("object payload") << "{\"a\":1}" << "";
    QTest::newRow("blank") << "   " << "";
}

void FeedRulesTest::copyTexts()
{
    QFETCH(QString, content);
    QFETCH(QString, copy);
    DynamicItem p;
    p.content = content;
    QCOMPARE(FeedDisplay::copyTextOf(p), copy);
}

void FeedRulesTest::commenterNames_data()
{
    QTest::addColumn<bool>("anonymous");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<qint64>("userId");
    QTest::addColumn<QString>("name");
    // The anonymous flag wins over any nick. Otherwise the trimmed nick is used, then the id text,
    // then the anonymous text when the id is zero.
    QTest::newRow("anonymous hides the nick") << true << "小红" << qint64(5) << "匿名用户";
    QTest::newRow("nick trimmed") << false << " 小红 " << qint64(5) << "小红";
    QTest::newRow("id") << false << " " << qint64(5) << "用户5";
    QTest::newRow("nothing") << false << "" << qint64(0) << "匿名用户";
}

void FeedRulesTest::commenterNames()
{
    QFETCH(bool, anonymous);
    QFETCH(QString, nick);
    QFETCH(qint64, userId);
    QFETCH(QString, name);
    DynamicComment c;
    c.anonymous = anonymous;
    c.nickName = nick;
    c.userId = userId;
    QCOMPARE(FeedDisplay::commenterName(c), name);
}

void FeedRulesTest::flattening()
{
    // The rows are parsed from JSON so that fromJson builds the children lists. Id 3 sits two
    // levels down and must not appear, because only top comments (depth 0) and their direct
    // replies (depth 1) are listed, in depth-first order.
    const Json rows = Json::parse(R"([
        {"id": 1, "content": "a", "children": [
            {"id": 2, "rootId": 1, "children": [{"id": 3, "rootId": 1}]},
            {"id": 4, "rootId": 1}]},
        {"id": 5},
        {"id": 6, "children": [{"id": 7, "rootId": 6}]}])");
    QList<DynamicComment> comments;
    for (const Json &r : rows)
        comments << DynamicComment::fromJson(r);
    QStringList shown;
    for (const FlatComment &f : FeedDisplay::flattenComments(comments))
        shown << QString::number(f.comment.id) + ":" + QString::number(f.depth);
    QCOMPARE(shown, (QStringList{"1:0", "2:1", "4:1", "5:0", "6:0", "7:1"}));
    // An empty input list gives an empty result.
    QVERIFY(FeedDisplay::flattenComments({}).isEmpty());
}

void FeedRulesTest::flatteningDeepThread()
{
    // A thread as deep as the reader keeps lists only its first two levels.
    const QList<FlatComment> flat = FeedDisplay::flattenComments({chain(DynamicComment::kMaxDepth)});
    // chain(kMaxDepth) holds kMaxDepth + 1 comments, yet only ids 1 and 2 come out.
    QCOMPARE(flat.size(), 2);
    QCOMPARE(flat.at(0).comment.id, 1);
    QCOMPARE(flat.at(0).depth, 0);
    QCOMPARE(flat.at(1).comment.id, 2);
    QCOMPARE(flat.at(1).depth, 1);
}

void FeedRulesTest::layouts_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QString>("cover");
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("images");
    QTest::addColumn<QString>("emptyText");
    QTest::addColumn<QString>("shownCover");
    // A video gets the video form and takes its cover only when the cover is a loadable address.
    // Images that all fail the address rule give the invalid form plus a text for the empty state.
    // One image gives the single form and two images give the grid.
    QTest::newRow("nothing") << "" << qint64(0) << "" << int(FeedMediaForm::none) << 0 << "" << "";
    QTest::newRow("video with cover") << "https://a.example/v.mp4" << qint64(0) << "https://a.example/c.jpg"
                                      << int(FeedMediaForm::video) << 0 << "" << "https://a.example/c.jpg";
    QTest::newRow("video, cover not loadable") << "https://a.example/v" << qint64(9) << "ftp://a.example/c.jpg"
                                               << int(FeedMediaForm::video) << 0 << "" << "";
    QTest::newRow("no loadable image") << "a.jpg,b.jpg" << qint64(0) << "" << int(FeedMediaForm::invalid) << 0
                                       << "图片地址无效" << "";
    QTest::newRow("one image") << "https://a.example/1.jpg" << qint64(0) << "" << int(FeedMediaForm::single) << 1
                               << "" << "";
    QTest::newRow("two images") << "https://a.example/1.jpg,https://a.example/2.jpg" << qint64(0) << ""
                                << int(FeedMediaForm::grid) << 2 << "" << "";
}

void FeedRulesTest::layouts()
{
    QFETCH(QString, url);
    QFETCH(qint64, duration);
    QFETCH(QString, cover);
    QFETCH(int, form);
    QFETCH(int, images);
    QFETCH(QString, emptyText);
    QFETCH(QString, shownCover);
    DynamicItem p = postWith(url, duration);
    p.coverUrl = cover;
    const FeedMediaLayout l = FeedMediaView::layoutOf(p);
    QCOMPARE(int(l.form), form);
    QCOMPARE(l.images.size(), images);
    QCOMPARE(l.emptyText, emptyText);
    QCOMPARE(l.cover, shownCover);
}

void FeedRulesTest::grid_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("side");
    QTest::addColumn<QRectF>("last");
    QTest::addColumn<double>("height");
    // 296 wide: one column of 296, two of 146, three of 96, with 4 between.
    QTest::newRow("1") << 296.0 << 1 << 1 << 296.0 << QRectF(0, 0, 296, 296) << 296.0;
    // With two columns, each is (296 − 4) / 2 = 146 wide, so the second cell starts at 146 + 4 =
    // 150. With three columns, each is (296 − 2 × 4) / 3 = 96 wide.
    QTest::newRow("2") << 296.0 << 2 << 2 << 146.0 << QRectF(150, 0, 146, 146) << 146.0;
    QTest::newRow("3") << 296.0 << 3 << 2 << 146.0 << QRectF(0, 150, 146, 146) << 296.0;
    QTest::newRow("4") << 296.0 << 4 << 2 << 146.0 << QRectF(150, 150, 146, 146) << 296.0;
    // Five images use three columns. Index 4 lands in row 1, column 1, at (96 + 4, 96 + 4) = (100,
    // 100), and two rows give a height of 2 × 96 + 4 = 196.
    QTest::newRow("5") << 296.0 << 5 << 3 << 96.0 << QRectF(100, 100, 96, 96) << 196.0;
    QTest::newRow("9 in three rows") << 296.0 << 9 << 3 << 96.0 << QRectF(200, 200, 96, 96) << 296.0;
    // All twelve images are laid out, none cut off. Index 11 is in row 3, column 2, at (200, 300),
    // and four rows give 4 × 96 + 3 × 4 = 396.
    QTest::newRow("12 all shown") << 296.0 << 12 << 3 << 96.0 << QRectF(200, 300, 96, 96) << 396.0;
    // A wide pane (the detail pane of a full-screen window): cells stop growing at 240.
    QTest::newRow("3 in a wide pane") << 1400.0 << 3 << 2 << 240.0 << QRectF(0, 244, 240, 240) << 484.0;
    QTest::newRow("5 in a wide pane") << 1400.0 << 5 << 3 << 240.0 << QRectF(244, 244, 240, 240) << 484.0;
    // At 484 wide, two columns get exactly (484 − 4) / 2 = 240, the cap, with the second cell at x
    // = 244.
    QTest::newRow("just wide enough") << 484.0 << 2 << 2 << 240.0 << QRectF(244, 0, 240, 240) << 240.0;
}

void FeedRulesTest::grid()
{
    QFETCH(double, width);
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(double, side);
    QFETCH(QRectF, last);
    QFETCH(double, height);
    QCOMPARE(FeedMediaView::gridColumns(count), columns);
    QCOMPARE(FeedMediaView::cellSide(width, columns), side);
    QCOMPARE(FeedMediaView::cellRect(count - 1, count, width), last);
    QCOMPARE(FeedMediaView::gridHeight(count, width), height);
    // With width 2, two columns give (2 − 4) / 2 = −1 and three give (2 − 8) / 3 = −2; both are
    // raised to 0. One column keeps all 2.
    QCOMPARE(FeedMediaView::cellSide(2, columns), columns == 1 ? 2.0 : 0.0); // too narrow: no negative side
}

void FeedRulesTest::videoTargets_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    // The address is trimmed and otherwise returned as written. Only http and https, matched here
    // without regard to case, allow opening. A file address or command-like text is still returned
    // but does not open.
    QTest::newRow("https") << " https://a.example/v.mp4 " << "https://a.example/v.mp4" << true;
    QTest::newRow("upper-case http") << "HTTP://a.example/v.mov" << "HTTP://a.example/v.mov" << true;
    QTest::newRow("local file") << "file:///C:/v.mp4" << "file:///C:/v.mp4" << false;
    QTest::newRow("command") << "cmd.exe /c calc.mp4" << "cmd.exe /c calc.mp4" << false;
    QTest::newRow("no address") << "" << "" << false;
}

void FeedRulesTest::videoTargets()
{
    QFETCH(QString, url);
    QFETCH(QString, address);
    QFETCH(bool, opens);
    // Duration 10 makes every row a video, so only the address decides the result.
    const DynamicItem p = postWith(url, 10);
    QCOMPARE(FeedMediaView::videoAddress(p), address);
    QCOMPARE(FeedMediaView::canOpenVideo(p), opens);
}

void FeedRulesTest::viewer()
{
    // A single image shows neither arrow and no counter.
    FeedImageViewerState single({"https://a.example/1.jpg"}, 0);
    QVERIFY(!single.showLeft());
    QVERIFY(!single.showRight());
    QCOMPARE(single.counterText(), "");

    // Starting on the last of three images shows only the left arrow and a 1-based counter.
    FeedImageViewerState three({"u1", "u2", "u3"}, 2);
    QVERIFY(three.showLeft());
    QVERIFY(!three.showRight());
    QCOMPARE(three.counterText(), "3 / 3");
    three.next(); // no wrap-around
    QCOMPARE(three.index(), 2);
    three.previous();
    three.previous();
    QCOMPARE(three.current(), "u1");
    QVERIFY(!three.showLeft());
    QVERIFY(three.showRight());
    // Going back from the first image stays on it, so the counter still reads 1 / 3.
    three.previous();
    QCOMPARE(three.counterText(), "1 / 3");

    // A start index past the end is clamped to the last index. With no images, both current and
    // the counter are empty.
    FeedImageViewerState outOfRange({"u1", "u2"}, 5);
    QCOMPARE(outOfRange.index(), 1);
    FeedImageViewerState empty({}, 3);
    QCOMPARE(empty.current(), "");
    QCOMPARE(empty.counterText(), "");
}

void FeedRulesTest::likes_data()
{
    QTest::addColumn<bool>("liked");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("nowLiked");
    QTest::addColumn<qint64>("nowCount");
    QTest::addColumn<QString>("failure");
    // Unliking never goes below zero: 0, −3 and the lowest qint64 all give 0. Liking at the
    // highest qint64 stays there instead of overflowing. The failure text depends on which
    // direction the toggle takes.
    QTest::newRow("like") << false << qint64(4) << true << qint64(5) << "点赞失败";
    QTest::newRow("unlike") << true << qint64(4) << false << qint64(3) << "取消点赞失败";
    QTest::newRow("unlike at 0 stays 0") << true << qint64(0) << false << qint64(0) << "取消点赞失败";
    QTest::newRow("unlike a negative count") << true << qint64(-3) << false << qint64(0) << "取消点赞失败";
    QTest::newRow("unlike the lowest count") << true << std::numeric_limits<qint64>::min() << false << qint64(0)
                                             << "取消点赞失败";
    QTest::newRow("like at the limit") << false << std::numeric_limits<qint64>::max() << true
                                       << std::numeric_limits<qint64>::max() << "点赞失败";
}

void FeedRulesTest::likes()
{
    QFETCH(bool, liked);
    QFETCH(qint64, count);
    QFETCH(bool, nowLiked);
    QFETCH(qint64, nowCount);
    QFETCH(QString, failure);
    // Collect and comment count are set to non-default values so the test can see that toggleLike
    // leaves them untouched.
    DynamicItem p = postWith("https://a.example/1.jpg");
    p.isLike = liked;
    p.likeCount = count;
    p.isCollect = true;
    p.commentCount = 9;
    const DynamicItem shown = FeedOptimistic::toggleLike(p);
    QCOMPARE(shown.isLike, nowLiked);
    QCOMPARE(shown.likeCount, nowCount);
    QCOMPARE(shown.isCollect, true);
    QCOMPARE(shown.commentCount, qint64(9));

    // like() bundles the toggled copy to show, the unchanged input as rollback, the direction, and
    // that direction's failure text.
    const FeedToggle t = FeedOptimistic::like(p);
    QVERIFY(t.shown == shown);
    QVERIFY(t.rollback == p);
    QCOMPARE(t.turnsOn, nowLiked);
    QCOMPARE(t.failureText, failure);
}

void FeedRulesTest::collectsAndComments()
{
    DynamicItem p = postWith("");
    p.likeCount = 3;
    p.isLike = true;
    // Collecting changes only isCollect; the like state and like count stay as they were.
    const DynamicItem collected = FeedOptimistic::toggleCollect(p);
    QVERIFY(collected.isCollect);
    QCOMPARE(collected.likeCount, qint64(3));
    QVERIFY(collected.isLike);

    FeedToggle t = FeedOptimistic::collect(p);
    QVERIFY(t.turnsOn);
    QCOMPARE(t.failureText, "收藏失败");
    QVERIFY(t.rollback == p);
    // Starting from the collected copy reverses the direction and picks the other failure text.
    t = FeedOptimistic::collect(collected);
    QVERIFY(!t.turnsOn);
    QVERIFY(!t.shown.isCollect);
    QCOMPARE(t.failureText, "取消收藏失败");

    p.commentCount = 2;
    QCOMPARE(FeedOptimistic::bumpCommentCount(p).commentCount, qint64(3));
    // Bumping at the highest qint64 stays there instead of overflowing.
    p.commentCount = std::numeric_limits<qint64>::max();
    QCOMPARE(FeedOptimistic::bumpCommentCount(p).commentCount, std::numeric_limits<qint64>::max());
}

#endif

// The moc include that follows is needed because the Q_OBJECT class is declared in this .cpp file.
QVL_TEST_MAIN(FeedRulesTest)
#include "feed_rules_test.moc"
