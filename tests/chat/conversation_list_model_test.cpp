// Protects the conversation list model: a reload replaces the rows with the fewest inserts and removals
// (rows that stay are not reset), a changed record signals only the roles that changed, and every role
// is computed from the record.
#include "features/chat/conversation_list_model.h"
#include "model_tester.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

namespace {

using R = ConversationListModel::Role;

// Upper-casing the id gives each row a name that differs from its neighbours'. The unread count
// defaults to 0, so two calls with the same id build equal records.
ImConversation conv(const QString &id, qint64 unread = 0)
{
    ImConversation c;
    c.conversationId = id;
    c.name = id.toUpper();
    c.unreadCount = unread;
    return c;
}

// Keeps the ids in order and keeps duplicates, so replaceAll itself has to deal with a repeated
// id.
QList<ImConversation> convs(const QStringList &ids)
{
    QList<ImConversation> out;
    for (const QString &id : ids)
        out << conv(id);
    return out;
}

// Reads the row order back through rows(), not through the roles.
QStringList ids(const ConversationListModel &m)
{
    QStringList out;
    for (const ImConversation &c : m.rows())
        out << c.conversationId;
    return out;
}

// Joins the role numbers with commas and no spaces, in the order given. The comparison with the
// recorded "changed" text is an exact string match, so this order must be the order in which the
// model reports the roles.
QString roleList(std::initializer_list<int> list)
{
    QStringList r;
    for (int role : list)
        r << QString::number(role);
    return r.join(',');
}

} // namespace

class ConversationListModelTest : public QObject {
    Q_OBJECT
private slots:
    // Each expected entry is one recorded signal, written "insert first-last" or "remove
    // first-last". Rows that stay get no signal at all, so in "the last moves to the top" c is
    // removed at row 2 and inserted at row 0, and a and b are left alone. When the list is
    // emptied, rows are removed from the bottom up (1-1, then 0-0), so each index still names a
    // live row when it is removed. Rows are inserted one at a time, never as a range.
    void replaceAll_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("the same rows: nothing") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"} << QStringList{};
        QTest::newRow("into an empty list") << QStringList{} << QStringList{"a", "b"} << QStringList{"insert 0-0", "insert 1-1"};
        QTest::newRow("a new conversation on top") << QStringList{"a", "b"} << QStringList{"n", "a", "b"} << QStringList{"insert 0-0"};
        QTest::newRow("the last moves to the top") << QStringList{"a", "b", "c"} << QStringList{"c", "a", "b"}
                                                   << QStringList{"remove 2-2", "insert 0-0"};
        QTest::newRow("one deleted elsewhere") << QStringList{"a", "b", "c"} << QStringList{"a", "c"} << QStringList{"remove 1-1"};
        QTest::newRow("emptied") << QStringList{"a", "b"} << QStringList{} << QStringList{"remove 1-1", "remove 0-0"};
        // The second "a" is dropped and the first is kept, so only two rows are inserted.
        QTest::newRow("a duplicate id keeps the first") << QStringList{} << QStringList{"a", "b", "a"}
                                                        << QStringList{"insert 0-0", "insert 1-1"};
    }
    // The first load is flushed before recording starts, so only the second replaceAll is
    // measured. Afterwards the rows must equal "after" with later duplicates removed, and rowOf
    // must map each id back to its own row, which shows the id lookup follows the inserts and
    // removals.
    void replaceAll()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, expected);
        ConversationListModel m;
        auto tester = attachModelTester(&m);
        m.replaceAll(convs(before));
        m.flushChanges();
        ModelSignals seen(&m);
        m.replaceAll(convs(after));
        m.flushChanges();
        QCOMPARE(seen.take(), expected);
        // QStringList::removeDuplicates keeps the first occurrence, which matches the model's rule
        // for a repeated id.
        after.removeDuplicates();
        QCOMPARE(ids(m), after);
        for (int row = 0; row < m.count(); ++row)
            QCOMPARE(m.rowOf(after.at(row)), row);
    }

    // "change" picks which field of the second record is edited. The last row has no display role,
    // yet the change is still signalled with ConversationIdRole, so a changed record always
    // produces a signal.
    void changedRecordsSignalTheirRoles_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("roles");
        QTest::newRow("unread") << 0 << roleList({R::UnreadCountRole, R::UnreadBadgeRole});
        QTest::newRow("pinned") << 1 << roleList({R::PinnedRole});
        QTest::newRow("online") << 2 << roleList({R::OnlineRole});
        QTest::newRow("last message") << 3 << roleList({R::PreviewRole});
        QTest::newRow("name") << 4 << roleList({R::NameRole, R::AvatarLetterRole});
        QTest::newRow("members only (no role shows them)") << 5 << roleList({R::ConversationIdRole});
    }
    // A reload that changes one field of one row redraws that row in the roles of that field.
    void changedRecordsSignalTheirRoles()
    {
        QFETCH(int, change);
        QFETCH(QString, roles);
        ConversationListModel m;
        auto tester = attachModelTester(&m);
        // With two rows the edit lands on row 1, and row 0, which does not change, must stay
        // silent.
        QList<ImConversation> list{conv("a"), conv("b")};
        m.replaceAll(list);
        m.flushChanges();
        // b is a reference into list, so the edits below go into the list that is passed to the
        // second replaceAll.
        ImConversation &b = list[1];
        switch (change) {
        case 0: b.unreadCount = 4; break;
        case 1: b.isPinned = true; break;
        case 2: b.targetIsOnline = true; break;
        case 3: b.lastMessage = ImLastMessage{"m1", 5, "hi", "TEXT", std::nullopt}; break;
        case 4: b.name = "新名字"; break;
        case 5: b.participants = {1, 5}; break;
        }
        ModelSignals seen(&m);
        m.replaceAll(list);
        m.flushChanges();
        // Exactly one signal is expected, for row 1 only, carrying only the roles of the edited
        // field.
        QCOMPARE(seen.take(), QStringList{"changed 1 [" + roles + "]"});
        // The stored record must equal the edited one, even when the edit touches only members
        // that no role shows.
        QCOMPARE(m.at(1), b);
    }

    // Every value is derived from the single record built in roles(). " 王五 " is shown trimmed, and
    // the avatar letter is its first character. An avatar of blanks reads as empty. An unread
    // count of 120 is above 99, so the badge is "99+". The sender equals the self id, so the
    // preview gets the "我: " prefix. A mention count of 1 gives the mention text. targetUserId
    // supplies the partner id. The type is never set to a group. The row reads as selected because
    // setSelectedId named its id.
    void roles_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("name") << int(R::NameRole) << QVariant("王五");
        QTest::newRow("avatar letter") << int(R::AvatarLetterRole) << QVariant("王");
        QTest::newRow("a blank avatar") << int(R::AvatarRole) << QVariant("");
        QTest::newRow("preview of my message") << int(R::PreviewRole) << QVariant("我: [图片]");
        QTest::newRow("unread badge") << int(R::UnreadBadgeRole) << QVariant("99+");
        QTest::newRow("mention text") << int(R::MentionTextRole) << QVariant("[@我]");
        QTest::newRow("online") << int(R::OnlineRole) << QVariant(true);
        QTest::newRow("partner id") << int(R::PartnerIdRole) << QVariant(qint64(2));
        QTest::newRow("not a group") << int(R::IsGroupRole) << QVariant(false);
        QTest::newRow("selected") << int(R::SelectedRole) << QVariant(true);
    }
    void roles()
    {
        QFETCH(int, role);
        QFETCH(QVariant, value);
        ConversationListModel m;
        auto tester = attachModelTester(&m);
        // The self id 1 equals the second value of the last message built below, and that match is
        // what makes the preview show the "我: " prefix.
        m.setSelfId(1);
        ImConversation c = conv("1_2", 120);
        c.name = " 王五 ";
        c.avatar = "  ";
        c.targetUserId = 2;
        c.targetIsOnline = true;
        c.mentionCount = 1;
        c.lastMessage = ImLastMessage{"m1", 1, "{\"fileUrl\":\"https://h/a.jpg\"}", "image", std::nullopt};
        m.replaceAll({c});
        // The selection is set after the row exists, and the role is read directly, so no flush is
        // needed before the read.
        m.setSelectedId("1_2");
        QCOMPARE(m.index(0).data(role), value);
    }

    // Groups are never online and have no partner; a partner's message has no "我: " prefix; the
    // selection moves with two single-role changes.
    void groupsAndSelection()
    {
        // The group has an empty name, so its name role falls back to "群聊 " plus the trimmed group
        // id, " 5 " giving "5". Its online flag and target user are set only to show that a group
        // ignores them.
        ConversationListModel m;
        auto tester = attachModelTester(&m);
        m.setSelfId(1);
        ImConversation g = conv("g_5");
        g.type = 2;
        g.name.clear();
        g.groupId = " 5 ";
        g.targetUserId = 5;
        g.targetIsOnline = true;
        ImConversation s = conv("1_2");
        s.lastMessage = ImLastMessage{"m1", 2, "hi", "TEXT", std::nullopt};
        m.replaceAll({g, s});
        QCOMPARE(m.index(0).data(R::NameRole).toString(), QString("群聊 5"));
        QCOMPARE(m.index(0).data(R::OnlineRole).toBool(), false);
        QCOMPARE(m.index(0).data(R::PartnerIdRole).toLongLong(), 0);
        QCOMPARE(m.index(1).data(R::PreviewRole).toString(), QString("hi"));
        // Selecting g_5 first and flushing starts the recording from a known selection.
        m.setSelectedId("g_5");
        m.flushChanges();
        ModelSignals seen(&m);
        m.setSelectedId("1_2");
        m.flushChanges();
        const QString sel = QString::number(int(R::SelectedRole));
        // The move from row 0 to row 1 is two signals, in that order, each carrying SelectedRole
        // alone.
        QCOMPARE(seen.take(), (QStringList{"changed 0 [" + sel + "]", "changed 1 [" + sel + "]"}));
        // The letter is the whole emoji, both halves of its UTF-16 surrogate pair, not half a
        // character. An empty name gives "?".
        QCOMPARE(ConversationListModel::avatarLetter(QString::fromUtf8("😀x")), QString::fromUtf8("😀"));
        QCOMPARE(ConversationListModel::avatarLetter(QString()), QString("?"));
    }
};

QVL_TEST_MAIN(ConversationListModelTest)
#include "conversation_list_model_test.moc"
