// Protects the notice rules: the categories with their labels and request types, the category of a notice
// code, titles, contents and time labels, what a click on a notice opens, and the count of an unread push.
#include "features/notice/notice_action_resolver.h"
#include "features/notice/notice_display.h"
#include "features/notice/notice_unread.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

Q_DECLARE_METATYPE(qvl::UserNotice)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(qvl::NoticeAction)
Q_DECLARE_METATYPE(std::optional<qvl::NoticeUnread>)
Q_DECLARE_METATYPE(std::optional<qvl::NoticeTab>)

namespace {
UserNotice notice(const QString &type, const QString &title = QString(), const QString &content = QString())
{
    UserNotice n;
    n.messageType = type;
    n.title = title;
    n.content = content;
    return n;
}

// A notice to the signed-in user 999 about another user; the addressee is never the target.
UserNotice target(const QString &type, const QString &refId, qint64 about)
{
    UserNotice n = notice(type);
    n.refId = refId;
    n.userId = 999;
    n.targetUserId = about;
    return n;
}

UserNotice timed(std::optional<QString> sendTime, std::optional<QString> createTime)
{
    UserNotice n;
    n.sendTime = sendTime;
    n.createTime = createTime;
    return n;
}

NoticeAction profile(qint64 id) { return {NoticeTarget::profile, id, QString()}; }
NoticeAction post(qint64 id) { return {NoticeTarget::dynamic, id, QString()}; }
NoticeAction only(const QString &message) { return {NoticeTarget::none, 0, message}; }

std::optional<NoticeUnread> unread(NoticeTab tab, qint64 count) { return NoticeUnread{tab, count}; }
} // namespace

class NoticeDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void categories();
    void codes_data();
    void codes();
    void titles_data();
    void titles();
    void contents_data();
    void contents();
    void times_data();
    void times();
    void targets_data();
    void targets();
    void unreadPushes_data();
    void unreadPushes();
};

// The tables use raw string literals, which moc does not read; it needs only the class above.
#ifndef Q_MOC_RUN

void NoticeDisplayTest::categories()
{
    QStringList labels, texts;
    QList<int> types;
    for (NoticeTab t : NoticeDisplay::tabs()) {
        labels << NoticeDisplay::label(t);
        types << NoticeDisplay::typeOf(t);
        texts << NoticeDisplay::textOf(t);
    }
    QCOMPARE(labels, (QStringList{"关注", "评论", "点赞", "收藏", "订单"}));
    QCOMPARE(types, (QList<int>{2, 3, 7, 4, 6}));
    QCOMPARE(texts, (QStringList{"NoticeTab.follow", "NoticeTab.comment", "NoticeTab.like", "NoticeTab.collect",
                                 "NoticeTab.order"}));
    QCOMPARE(NoticeAction::textOf(NoticeTarget::dynamic), QStringLiteral("NoticeTarget.dynamic"));
}

void NoticeDisplayTest::codes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<std::optional<NoticeTab>>("tab");
    QTest::newRow("FOLLOW") << "FOLLOW" << std::optional(NoticeTab::follow);
    QTest::newRow("fans in lower case") << "fans" << std::optional(NoticeTab::follow);
    QTest::newRow("Comment") << "Comment" << std::optional(NoticeTab::comment);
    QTest::newRow("like") << "like" << std::optional(NoticeTab::like);
    QTest::newRow("COLLECT") << "COLLECT" << std::optional(NoticeTab::collect);
    QTest::newRow("order") << "order" << std::optional(NoticeTab::order);
    QTest::newRow("blanks around") << " LIKE " << std::optional<NoticeTab>();
    QTest::newRow("none") << QString() << std::optional<NoticeTab>();
    QTest::newRow("SYSTEM") << "SYSTEM" << std::optional<NoticeTab>();
}

void NoticeDisplayTest::codes()
{
    QFETCH(QString, code);
    QFETCH(std::optional<NoticeTab>, tab);
    QCOMPARE(NoticeDisplay::tabOfNoticeCode(code), tab);
}

void NoticeDisplayTest::titles_data()
{
    QTest::addColumn<UserNotice>("notice");
    QTest::addColumn<QString>("title");
    QTest::newRow("own title trimmed") << notice("LIKE", " 小林赞了你 ") << "小林赞了你";
    QTest::newRow("follow") << notice("FOLLOW") << "新粉丝";
    QTest::newRow("fans") << notice("fans", "  ") << "新粉丝";
    QTest::newRow("comment") << notice("COMMENT") << "新评论";
    QTest::newRow("like in lower case") << notice("like") << "收到点赞";
    QTest::newRow("collect") << notice("Collect") << "收到收藏";
    QTest::newRow("order") << notice("ORDER") << "订单消息";
    QTest::newRow("type with blanks") << notice(" LIKE ") << "通知";
    QTest::newRow("system") << notice("SYSTEM") << "通知";
    QTest::newRow("no type") << notice("") << "通知";
}

void NoticeDisplayTest::titles()
{
    QFETCH(UserNotice, notice);
    QFETCH(QString, title);
    QCOMPARE(NoticeDisplay::titleOf(notice), title);
}

void NoticeDisplayTest::contents_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("shown");
    QTest::newRow("trimmed") << "  你好 https://a.cn \n" << "你好 https://a.cn";
    QTest::newRow("empty") << "" << "（无内容）";
    QTest::newRow("blanks") << " \n\t " << "（无内容）";
}

void NoticeDisplayTest::contents()
{
    QFETCH(QString, content);
    QFETCH(QString, shown);
    QCOMPARE(NoticeDisplay::contentOf(notice("LIKE", QString(), content)), shown);
}

void NoticeDisplayTest::times_data()
{
    QTest::addColumn<UserNotice>("notice");
    QTest::addColumn<QString>("label");
    QTest::newRow("send time") << timed(QStringLiteral("2024-05-01 11:30:00"), QStringLiteral("2024-04-01 10:00:00"))
                               << "30 分钟前";
    QTest::newRow("empty send time, create time") << timed(QString(), QStringLiteral("2024-04-30 12:00:00")) << "昨天";
    QTest::newRow("no send time") << timed(std::nullopt, QStringLiteral("2024-05-01T09:00:00")) << "3 小时前";
    QTest::newRow("neither") << timed(std::nullopt, std::nullopt) << "";
    QTest::newRow("not a date: as sent, trimmed") << timed(QStringLiteral(" 刚才 "), std::nullopt) << "刚才";
}

void NoticeDisplayTest::times()
{
    QFETCH(UserNotice, notice);
    QFETCH(QString, label);
    const QDateTime now(QDate(2024, 5, 1), QTime(12, 0), Qt::LocalTime);
    QCOMPARE(NoticeDisplay::timeOf(notice, now), label);
}

void NoticeDisplayTest::targets_data()
{
    QTest::addColumn<UserNotice>("notice");
    QTest::addColumn<NoticeAction>("action");
    const QString noUser = QStringLiteral("该通知缺少用户信息");
    const QString noPost = QStringLiteral("该通知缺少动态信息");
    QTest::newRow("order") << target("ORDER", "77", 5) << only("订单通知请到手机端订单页查看");
    QTest::newRow("follow by reference") << target("FOLLOW", " 42 ", 5) << profile(42);
    QTest::newRow("fans in lower case") << target(" fans ", "42", 5) << profile(42);
    QTest::newRow("follow, reference not a number") << target("FOLLOW", "abc", 5) << profile(5);
    QTest::newRow("follow, empty reference") << target("FOLLOW", "  ", 5) << profile(5);
    QTest::newRow("follow, reference 0 despite a user") << target("FOLLOW", "0", 5) << only(noUser);
    QTest::newRow("follow, negative reference") << target("FOLLOW", "-3", 5) << only(noUser);
    QTest::newRow("follow, reference beyond 64 bits") << target("FOLLOW", "99999999999999999999", 5) << profile(5);
    QTest::newRow("follow without anyone") << target("FOLLOW", "", 0) << only(noUser);
    QTest::newRow("like, reference unused") << target("LIKE", "42", 5) << profile(5);
    QTest::newRow("like with blanks around the type") << target(" like ", "", 5) << profile(5);
    QTest::newRow("like without user") << target("LIKE", "42", 0) << only(noUser);
    QTest::newRow("comment") << target("COMMENT", "123", 5) << post(123);
    QTest::newRow("collect") << target("collect", " 8 ", 0) << post(8);
    QTest::newRow("comment without reference") << target("COMMENT", "", 5) << only(noPost);
    QTest::newRow("comment, reference 0") << target("COMMENT", "0", 5) << only(noPost);
    QTest::newRow("comment, reference not a number") << target("COMMENT", "12a", 5) << only(noPost);
    QTest::newRow("system") << target("SYSTEM", "1", 5) << only("暂不支持打开该类型通知");
    QTest::newRow("no type") << target("", "1", 5) << only("暂不支持打开该类型通知");
}

void NoticeDisplayTest::targets()
{
    QFETCH(UserNotice, notice);
    QFETCH(NoticeAction, action);
    const NoticeAction got = NoticeActionResolver::resolve(notice);
    QCOMPARE(NoticeAction::textOf(got.target), NoticeAction::textOf(action.target));
    QCOMPARE(got.id, action.id);
    QCOMPARE(got.message, action.message);
}

void NoticeDisplayTest::unreadPushes_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<std::optional<NoticeUnread>>("result");
    const std::optional<NoticeUnread> dropped;
    QTest::newRow("count sets") << R"({"noticeCode":"COMMENT","count":73})" << unread(NoticeTab::comment, 73);
    QTest::newRow("fans in lower case") << R"({"noticeCode":"fans","count":2})" << unread(NoticeTab::follow, 2);
    QTest::newRow("missing count is 0") << R"({"noticeCode":"LIKE"})" << unread(NoticeTab::like, 0);
    QTest::newRow("null count is 0") << R"({"noticeCode":"LIKE","count":null})" << unread(NoticeTab::like, 0);
    QTest::newRow("negative count is 0") << R"({"noticeCode":"ORDER","count":-2})" << unread(NoticeTab::order, 0);
    QTest::newRow("real truncated") << R"({"noticeCode":"COLLECT","count":4.9})" << unread(NoticeTab::collect, 4);
    QTest::newRow("negative real") << R"({"noticeCode":"COLLECT","count":-0.5})" << unread(NoticeTab::collect, 0);
    QTest::newRow("text count drops") << R"({"noticeCode":"LIKE","count":"3"})" << dropped;
    QTest::newRow("flag count drops") << R"({"noticeCode":"LIKE","count":true})" << dropped;
    QTest::newRow("real beyond 64 bits drops") << R"({"noticeCode":"LIKE","count":1e30})" << dropped;
    QTest::newRow("integer beyond 64 bits drops") << R"({"noticeCode":"LIKE","count":18446744073709551615})"
                                                  << dropped;
    QTest::newRow("unknown code") << R"({"noticeCode":"SYSTEM","count":1})" << dropped;
    QTest::newRow("no code") << R"({"count":1})" << dropped;
    QTest::newRow("code as a number") << R"({"noticeCode":7,"count":1})" << dropped;
    QTest::newRow("not a map") << R"([1,2])" << dropped;
    QTest::newRow("no data") << "" << dropped;
}

void NoticeDisplayTest::unreadPushes()
{
    QFETCH(QString, data);
    QFETCH(std::optional<NoticeUnread>, result);
    const std::optional<Json> json = data.isEmpty() ? std::nullopt : JsonValue::decode(data);
    QVERIFY(data.isEmpty() || json.has_value());
    QCOMPARE(NoticeUnread::parse(json), result);
}

#endif

QVL_TEST_MAIN(NoticeDisplayTest)
#include "notice_display_test.moc"
