// Protects the contact display rules: names with remarks, the filter of the search field, the sections by
// initial letter with "#" last, the avatar letter, the status chip and the category labels.
#include "features/contacts/contact_display.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

using Remarks = QMap<qint64, QString>;
// Registering ImContact and the Remarks map lets QTest::addColumn and QFETCH carry them as table
// values. The alias is needed because the comma in QMap<qint64, QString> would split the macro's
// argument.
Q_DECLARE_METATYPE(qvl::ImContact)
Q_DECLARE_METATYPE(Remarks)

namespace {
// Only id and nickname are set and every other field keeps ImContact's defaults, so each table row
// varies just these two.
ImContact contact(qint64 id, const QString &nickname)
{
    ImContact c;
    c.userId = id;
    c.nickname = nickname;
    return c;
}

// The contacts the filter and grouping tables run over.
QList<ImContact> roster()
{
    // The filter table expects ids in this list order, e.g. "1,2,3,12,123,4,5,6", so reordering
    // entries changes those strings. Contact 4 has no nickname and shows as "用户4"; contact 5
    // starts with a digit.
    return {contact(1, QStringLiteral("Alice")),   contact(2, QStringLiteral("  bob ")),
            contact(3, QStringLiteral("张三")),    contact(12, QStringLiteral("Carol")),
            contact(123, QStringLiteral("dave")),  contact(4, QString()),
            contact(5, QStringLiteral("7even")),   contact(6, QStringLiteral("ALBERT"))};
}

Remarks rosterRemarks()
{
    // The remark of 3 is padded and shows as "Zed". The remark of 12 is blank, so Carol keeps her
    // nickname and counts as having no remark.
    return {{3, QStringLiteral(" Zed ")}, {12, QStringLiteral("   ")}};
}

// "key: name, name | key: ..." for one grouping.
QString layout(const QList<ContactGroup> &groups, const Remarks &remarks)
{
    QStringList parts;
    for (const ContactGroup &g : groups) {
        QStringList names;
        for (const ImContact &c : g.contacts)
            names << ContactDisplay::name(c, remarks);
        // Names go through ContactDisplay::name with the same remarks, so expected layouts hold
        // shown names: contact 3 appears as "Zed" under Z.
        parts << g.key + QStringLiteral(": ") + names.join(QStringLiteral(", "));
    }
    return parts.join(QStringLiteral(" | "));
}

QString ids(const QList<ImContact> &contacts)
{
    QStringList out;
    for (const ImContact &c : contacts)
        out << QString::number(c.userId);
    // The ids are joined in result order, so a comparison also checks the order the filter kept.
    return out.join(QLatin1Char(','));
}
} // namespace

class ContactDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void filter_data();
    void filter();
    void groups_data();
    void groups();
    void groupsKeepEqualNamesInOrder();
    void avatarLetters_data();
    void avatarLetters();
    void status_data();
    void status();
    void tabLabels();
};

void ContactDisplayTest::names_data()
{
    QTest::addColumn<ImContact>("contact");
    QTest::addColumn<Remarks>("remarks");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hasRemark");
    const Remarks none;
    QTest::newRow("remark wins, trimmed") << contact(7, QStringLiteral("小林")) << Remarks{{7, QStringLiteral(" 老林 ")}}
                                          << "老林" << true;
    QTest::newRow("empty remark falls back") << contact(7, QStringLiteral("小林")) << Remarks{{7, QString()}}
                                             << "小林" << false;
    QTest::newRow("blank remark counts as empty") << contact(7, QStringLiteral(" 小林 "))
                                                  << Remarks{{7, QStringLiteral("  \t")}} << "小林" << false;
    QTest::newRow("another user's remark") << contact(7, QStringLiteral("小林")) << Remarks{{8, QStringLiteral("老八")}}
                                           << "小林" << false;
    // A blank nickname trims to empty, so the fallback is "用户" plus the id, here "用户42".
    QTest::newRow("no nickname") << contact(42, QStringLiteral("  ")) << none << "用户42" << false;
    // Only positive ids get the numbered fallback; 0 and negative ids show "未知用户".
    QTest::newRow("no nickname, id 0") << contact(0, QString()) << none << "未知用户" << false;
    QTest::newRow("no nickname, negative id") << contact(-3, QString()) << none << "未知用户" << false;
    // A remark still applies to user 0, so the id check guards only the fallback name.
    QTest::newRow("remark of user 0") << contact(0, QString()) << Remarks{{0, QStringLiteral("谁")}} << "谁" << true;
}

void ContactDisplayTest::names()
{
    QFETCH(ImContact, contact);
    QFETCH(Remarks, remarks);
    QFETCH(QString, name);
    QFETCH(bool, hasRemark);
    QCOMPARE(ContactDisplay::name(contact, remarks), name);
    // hasRemark follows the same trimming as name: a remark of blanks or tabs gives false.
    QCOMPARE(ContactDisplay::hasRemark(contact, remarks), hasRemark);
}

void ContactDisplayTest::filter_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("ids");
    // An empty or blank query keeps every contact in list order.
    QTest::newRow("empty keeps all") << "" << "1,2,3,12,123,4,5,6";
    QTest::newRow("blanks keep all") << "   " << "1,2,3,12,123,4,5,6";
    QTest::newRow("case and blanks ignored") << "  AL " << "1,6";
    QTest::newRow("by remark") << "zed" << "3";
    QTest::newRow("by nickname behind a remark") << "张" << "3";
    QTest::newRow("upper-case query") << "BOB" << "2";
    QTest::newRow("blank remark: nickname shown") << "carol" << "12";
    // An id query matches the whole id: "12" keeps 12 but not 123.
    QTest::newRow("id exactly") << "12" << "12";
    // "2" keeps only contact 2, not 12 or 123, which contain the digit.
    QTest::newRow("id not by containing") << "2" << "2";
    QTest::newRow("id of a contact without nickname") << "4" << "4";
    // Contact 4 is found through its fallback name, so the filter searches shown names and not
    // only nicknames.
    QTest::newRow("fallback name contains digits") << "用户" << "4";
    // No contact has id 7, so the digit matches only the nickname "7even".
    QTest::newRow("digit in a nickname") << "7" << "5";
    QTest::newRow("nobody") << "xyz" << "";
    // A leading sign matches no id even though "+12" reads as the number 12.
    QTest::newRow("id with a sign") << "+12" << "";
}

void ContactDisplayTest::filter()
{
    QFETCH(QString, query);
    QFETCH(QString, ids);
    // The :: is needed because the fetched QString ids hides the helper of the same name.
    QCOMPARE(::ids(ContactDisplay::filter(roster(), query, rosterRemarks())), ids);
}

void ContactDisplayTest::groups_data()
{
    QTest::addColumn<QList<ImContact>>("contacts");
    QTest::addColumn<QString>("layout");
    QTest::newRow("empty list") << QList<ImContact>() << "";
    // Sections come from the upper-cased first letter, and names sort by code units, so "ALBERT"
    // precedes "Alice" since 'L' < 'l'. Contact 3 files under Z by its remark, while digits and
    // Chinese go to "#", which comes last.
    QTest::newRow("roster") << roster()
                            << "A: ALBERT, Alice | B: bob | C: Carol | D: dave | Z: Zed | #: 7even, 用户4";
    QTest::newRow("only Chinese") << QList<ImContact>{contact(1, QStringLiteral("王五")), contact(2, QStringLiteral("李四"))}
                                  << "#: 李四, 王五";
    // A fullwidth "Ａ", an underscore and an emoji are not ASCII letters, so all three fall under
    // "#".
    QTest::newRow("symbols and emoji under #")
        << QList<ImContact>{contact(21, QStringLiteral("😀x")), contact(22, QStringLiteral("_z")), contact(23, QStringLiteral("Ａ"))}
        << "#: _z, 😀x, Ａ";
    QTest::newRow("lower-case letters") << QList<ImContact>{contact(1, QStringLiteral("zoe")), contact(2, QStringLiteral("amy"))}
                                        << "A: amy | Z: zoe";
    // 'A' (0x41) sorts before 'a' (0x61), so "Anna" precedes "amy".
    QTest::newRow("sorted by code units, not by letter case")
        << QList<ImContact>{contact(31, QStringLiteral("amy")), contact(32, QStringLiteral("Bob")), contact(33, QStringLiteral("Anna"))}
        << "A: Anna, amy | B: Bob";
    // "ß" upper-cases to "SS" and is filed under S, after "Sam" because 'S' < 'ß' by code unit.
    QTest::newRow("a letter that upper-cases to two")
        << QList<ImContact>{contact(1, QStringLiteral("ßa")), contact(2, QStringLiteral("Sam"))} << "S: Sam, ßa";
}

void ContactDisplayTest::groups()
{
    QFETCH(QList<ImContact>, contacts);
    QFETCH(QString, layout);
    const Remarks remarks = rosterRemarks();
    const QList<ContactGroup> groups = ContactDisplay::groupByLetter(contacts, remarks);
    QCOMPARE(::layout(groups, remarks), layout);
    for (const ContactGroup &g : groups)
        QVERIFY2(!g.contacts.isEmpty(), qPrintable(g.key));
}

void ContactDisplayTest::groupsKeepEqualNamesInOrder()
{
    // All three names equal "Amy" once trimmed. The expected 9,3,5 is input order rather than id
    // order, so the sort must be stable.
    const QList<ImContact> twins{contact(9, QStringLiteral("Amy")), contact(3, QStringLiteral("Amy")),
                                 contact(5, QStringLiteral(" Amy"))};
    const QList<ContactGroup> groups = ContactDisplay::groupByLetter(twins, {});
    QCOMPARE(groups.size(), 1);
    QCOMPARE(ids(groups.first().contacts), QStringLiteral("9,3,5"));
}

void ContactDisplayTest::avatarLetters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("letter");
    QTest::newRow("Chinese") << "用户12" << "用";
    QTest::newRow("latin") << "bob" << "b";
    // The emoji is a surrogate pair, and both units are kept so the letter stays one character.
    QTest::newRow("emoji kept whole") << "😀x" << "😀";
    // A lone high surrogate has no partner, so just that one unit is returned.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + QStringLiteral("x") << QString(QChar(0xD83D));
    QTest::newRow("empty") << "" << "";
}

void ContactDisplayTest::avatarLetters()
{
    QFETCH(QString, name);
    QFETCH(QString, letter);
    QCOMPARE(ContactDisplay::avatarLetter(name), letter);
}

void ContactDisplayTest::status_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<qint64>("userStatus");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dot");
    QTest::newRow("online") << true << qint64(0) << "在线" << true;
    QTest::newRow("offline") << false << qint64(0) << "离线" << false;
    // userStatus 1 overrides presence: the text is "已注销" and no dot shows even while online.
    QTest::newRow("cancelled while online") << true << qint64(1) << "已注销" << false;
    // Other status values leave the online rules as they are.
    QTest::newRow("other status online") << true << qint64(2) << "在线" << true;
}

void ContactDisplayTest::status()
{
    QFETCH(bool, online);
    QFETCH(qint64, userStatus);
    QFETCH(QString, text);
    QFETCH(bool, dot);
    ImContact c = contact(1, QStringLiteral("a"));
    c.isOnline = online;
    c.userStatus = userStatus;
    QCOMPARE(ContactDisplay::statusText(c), text);
    QCOMPARE(ContactDisplay::showsOnlineDot(c), dot);
}

void ContactDisplayTest::tabLabels()
{
    QStringList labels;
    for (ContactTab t : ContactDisplay::tabs())
        labels << ContactDisplay::label(t);
    QCOMPARE(labels, (QStringList{"好友", "关注", "粉丝", "AI 伴侣", "官方号", "黑名单"}));
    // The blocked tab is the sixth entry, index 5, matching the last label "黑名单".
    QCOMPARE(int(ContactDisplay::tabs().at(5)), int(ContactTab::blocked));
}

QVL_TEST_MAIN(ContactDisplayTest)
#include "contact_display_test.moc"
