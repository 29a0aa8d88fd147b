// Protects presence: how a FRIEND_PRESENCE event's data is read, and that applying it changes exactly the
// contacts and one-to-one conversations of that user whose state differs (never a group).
#include "shared/models/presence_update.h"
#include "shared/services/ws_message.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

namespace {
ImContact contact(qint64 userId, bool online)
{
    ImContact c;
    c.userId = userId;
    c.isOnline = online;
    return c;
}

ImConversation conversation(qint64 type, std::optional<qint64> target, bool online, std::optional<QString> groupId = {})
{
    ImConversation c;
    c.type = type;
    c.targetUserId = target;
    c.targetIsOnline = online;
    c.groupId = std::move(groupId);
    return c;
}

// Online flags written as "1" and "0".
QString flags(const QList<ImContact> &list)
{
    QString s;
    for (const ImContact &c : list)
        s += c.isOnline ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}
QString flags(const QList<ImConversation> &list)
{
    QString s;
    for (const ImConversation &c : list)
        s += c.targetIsOnline ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}
} // namespace

class PresenceUpdateTest : public QObject {
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void parsesWholeFrames();
    void appliesToContacts_data();
    void appliesToContacts();
    void appliesToConversations_data();
    void appliesToConversations();
};

// The tables use raw string literals, which moc does not read; it needs only the class above.
#ifndef Q_MOC_RUN

void PresenceUpdateTest::parses_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("update"); // "<id> on", "<id> off", or "none"
    QTest::newRow("userId online") << R"({"userId":42,"online":true})" << "42 on";
    QTest::newRow("targetUserId as text") << R"({"targetUserId":"42","online":true})" << "42 on";
    QTest::newRow("id, trimmed text") << R"({"id":" 42 ","online":false})" << "42 off";
    QTest::newRow("real truncated, online as text") << R"({"userId":42.7,"online":"true"})" << "42 off";
    QTest::newRow("online as 1") << R"({"userId":42,"online":1})" << "42 off";
    QTest::newRow("online missing") << R"({"userId":42})" << "42 off";
    QTest::newRow("userId 0 wins over targetUserId") << R"({"userId":0,"targetUserId":42,"online":true})"
                                                     << "none";
    QTest::newRow("null userId skipped") << R"({"userId":null,"targetUserId":42,"online":true})" << "42 on";
    QTest::newRow("unreadable userId") << R"({"userId":"abc","id":42})" << "none";
    QTest::newRow("negative") << R"({"userId":-3,"online":true})" << "none";
    QTest::newRow("flag as id") << R"({"userId":true})" << "none";
    QTest::newRow("no id") << R"({"online":true})" << "none";
    QTest::newRow("not a map") << R"([42])" << "none";
    QTest::newRow("beyond 64 bits") << R"({"userId":1e30})" << "none";
}

void PresenceUpdateTest::parses()
{
    QFETCH(QString, data);
    QFETCH(QString, update);
    const auto u = PresenceUpdate::parse(Json::parse(data.toStdString()));
    const QString got = u ? QString::number(u->userId) + (u->online ? " on" : " off") : QStringLiteral("none");
    QCOMPARE(got, update);
}

// The event as the connection service publishes it: top-level keys other than the envelope's own land in
// the data map.
void PresenceUpdateTest::parsesWholeFrames()
{
    const WsMessage nested = WsMessage::fromJson(QStringLiteral(R"({"type":"FRIEND_PRESENCE","data":{"userId":9,"online":true}})"));
    QCOMPARE(PresenceUpdate::parse(nested.data), (std::optional<PresenceUpdate>(PresenceUpdate{9, true})));
    const WsMessage flat = WsMessage::fromJson(QStringLiteral(R"({"type":"FRIEND_PRESENCE","userId":9,"online":false})"));
    QCOMPARE(PresenceUpdate::parse(flat.data), (std::optional<PresenceUpdate>(PresenceUpdate{9, false})));
    const WsMessage bare = WsMessage::fromJson(QStringLiteral(R"({"type":"FRIEND_PRESENCE"})"));
    QVERIFY(!PresenceUpdate::parse(bare.data));
}

void PresenceUpdateTest::appliesToContacts_data()
{
    QTest::addColumn<qint64>("user");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QList<int>>("rows");
    // The list: user 9 offline, user 5 offline, user 9 online (listed twice), user 7 offline.
    QTest::newRow("online") << qint64(9) << true << "1010" << QList<int>{0};
    QTest::newRow("offline") << qint64(9) << false << "0000" << QList<int>{2};
    QTest::newRow("other user") << qint64(7) << true << "0011" << QList<int>{3};
    QTest::newRow("state already shown") << qint64(5) << false << "0010" << QList<int>{};
    QTest::newRow("nobody listed") << qint64(77) << true << "0010" << QList<int>{};
}

void PresenceUpdateTest::appliesToContacts()
{
    QFETCH(qint64, user);
    QFETCH(bool, online);
    QFETCH(QString, after);
    QFETCH(QList<int>, rows);
    QList<ImContact> list{contact(9, false), contact(5, false), contact(9, true), contact(7, false)};
    QList<int> changedRows;
    QCOMPARE(PresenceUpdate::applyToContacts(list, PresenceUpdate{user, online}, &changedRows), int(rows.size()));
    QCOMPARE(changedRows, rows);
    QCOMPARE(flags(list), after);

    // Applied again, nothing differs any more, and the list is not even detached.
    const QList<ImContact> before = list;
    QCOMPARE(PresenceUpdate::applyToContacts(list, PresenceUpdate{user, online}), 0);
    QVERIFY(list.isSharedWith(before));
}

void PresenceUpdateTest::appliesToConversations_data()
{
    QTest::addColumn<qint64>("user");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QList<int>>("rows");
    // The list: one-to-one with 9 (offline), group 9 (offline), one-to-one without partner, one-to-one with 5
    // (online), one-to-one with 9 again (offline).
    QTest::newRow("partner online") << qint64(9) << true << "10011" << QList<int>{0, 4};
    QTest::newRow("already offline") << qint64(9) << false << "00010" << QList<int>{};
    QTest::newRow("other partner offline") << qint64(5) << false << "00000" << QList<int>{3};
    QTest::newRow("nobody listed") << qint64(77) << true << "00010" << QList<int>{};
}

void PresenceUpdateTest::appliesToConversations()
{
    QFETCH(qint64, user);
    QFETCH(bool, online);
    QFETCH(QString, after);
    QFETCH(QList<int>, rows);
    QList<ImConversation> list{conversation(1, 9, false), conversation(2, std::nullopt, false, QStringLiteral("9")),
                               conversation(1, std::nullopt, false), conversation(1, 5, true),
                               conversation(1, 9, false)};
    // A group whose target happens to carry the id is still not a partner.
    list[1].targetUserId = 9;
    QList<int> changedRows;
    QCOMPARE(PresenceUpdate::applyToConversations(list, PresenceUpdate{user, online}, &changedRows), int(rows.size()));
    QCOMPARE(changedRows, rows);
    QCOMPARE(flags(list), after);
}

#endif

QVL_TEST_MAIN(PresenceUpdateTest)
#include "presence_update_test.moc"
