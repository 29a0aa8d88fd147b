// Protects the search index of the contacts tab: for every query it keeps the same contacts as
// ContactDisplay::filter, in the same order, and the same sections as ContactDisplay::groupByLetter of that
// result, with the same rows; over a list with remarks (blank ones too), missing nicknames, Chinese names,
// equal names, ids, mixed case and letters whose case mapping leaves ASCII or changes the length.
#include "features/contacts/contact_display.h"
#include "features/contacts/contact_list_model.h"
#include "features/contacts/contact_search_index.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

using Remarks = QMap<qint64, QString>;

namespace {
ImContact contact(qint64 id, const QString &nickname)
{
    ImContact c;
    c.userId = id;
    c.nickname = nickname;
    return c;
}

// List order differs from name order on purpose: the filter keeps the former, the sections the latter.
QList<ImContact> roster()
{
    return {contact(21, QStringLiteral("Émile")),   contact(9, QStringLiteral("Amy")),
            contact(5, QString()),                  contact(3, QStringLiteral("ßchen")),
            contact(7, QStringLiteral("张伟")),     contact(8, QStringLiteral("Bob")),
            contact(10, QStringLiteral("Amy")),     contact(4, QStringLiteral("Sam")),
            contact(6, QStringLiteral("   ")),      contact(22, QStringLiteral("émile")),
            contact(11, QStringLiteral(" Amy")),    contact(12, QStringLiteral("王芳")),
            contact(13, QStringLiteral("ALICE")),   contact(123, QStringLiteral("Carol 12")),
            contact(0, QString()),                  contact(-4, QString()),
            contact(14, QStringLiteral("İpek")),    contact(15, QStringLiteral("straße")),
            contact(16, QStringLiteral("ÉMILE")),   contact(17, QStringLiteral("Dave")),
            contact(18, QStringLiteral("alice")),   contact(19, QStringLiteral("  amy  ")),
            contact(20, QStringLiteral("zoë"))};
}

Remarks rosterRemarks()
{
    return {{7, QStringLiteral("老张")},      {8, QStringLiteral(" Zed ")}, {13, QStringLiteral("   ")},
            {-4, QStringLiteral("谁")},       {17, QStringLiteral("dave")}, {18, QStringLiteral("同事 amy")},
            {22, QStringLiteral("Éclair")},   {999, QStringLiteral("nobody here")}};
}

QString ids(const QList<ImContact> &contacts)
{
    QStringList out;
    for (const ImContact &c : contacts)
        out << QString::number(c.userId);
    return out.join(QLatin1Char(','));
}

// "key: id id | key: ..." for one grouping.
QString layout(const QList<ContactGroup> &groups)
{
    QStringList parts;
    for (const ContactGroup &g : groups)
        parts << g.key + QStringLiteral(": ") + ids(g.contacts);
    return parts.join(QStringLiteral(" | "));
}
} // namespace

class ContactSearchIndexTest : public QObject {
    Q_OBJECT
private slots:
    void matchesTheRules_data();
    void matchesTheRules();
    void wholeListSections();
};

void ContactSearchIndexTest::matchesTheRules_data()
{
    QTest::addColumn<QString>("query");
    // Whether the rules keep anyone: a table of queries that all came out empty would prove little.
    QTest::addColumn<bool>("someone");
    const QStringList hits{QString(), QStringLiteral("   "), QStringLiteral("a"), QStringLiteral("AMY"),
                           QStringLiteral("  amy "), QStringLiteral("émile"), QStringLiteral("ÉMILE"),
                           QStringLiteral("é"), QStringLiteral("ß"), QStringLiteral("İ"), QStringLiteral("张"), QStringLiteral("老"), QStringLiteral("王芳"),
                           QStringLiteral("zed"), QStringLiteral("bob"), QStringLiteral("12"), QStringLiteral("123"),
                           QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("-4"), QStringLiteral("用户"),
                           QStringLiteral("未知用户"), QStringLiteral("alice"), QStringLiteral("同事"),
                           QStringLiteral("DAVE"), QStringLiteral("carol 1"), QStringLiteral("Ë"),
                           QStringLiteral("éclair"), QStringLiteral("谁"), QStringLiteral("m")};
    for (const QString &q : hits)
        QTest::newRow(qPrintable(QStringLiteral("[") + q + QStringLiteral("]"))) << q << true;
    const QStringList misses{QStringLiteral("xyz"), QStringLiteral("+12"), QStringLiteral("012"),
                             QStringLiteral("emile"), QStringLiteral("nobody"), QStringLiteral("999"),
                             QStringLiteral("a m y"),
                             // lower-casing is not case folding: "ß" stays, "İ" gains a combining dot
                             QStringLiteral("SS"), QStringLiteral("ipek")};
    for (const QString &q : misses)
        QTest::newRow(qPrintable(QStringLiteral("[") + q + QStringLiteral("]"))) << q << false;
}

void ContactSearchIndexTest::matchesTheRules()
{
    QFETCH(QString, query);
    QFETCH(bool, someone);
    const QList<ImContact> contacts = roster();
    const Remarks remarks = rosterRemarks();
    const ContactSearchIndex index(contacts, remarks);
    const ContactSearchIndex::Match m = index.match(query);

    const QList<ImContact> visible = ContactDisplay::filter(contacts, query, remarks);
    const QList<ContactGroup> grouped = ContactDisplay::groupByLetter(visible, remarks);
    QCOMPARE(visible.isEmpty(), !someone);

    const QList<ImContact> indexVisible = ContactSearchIndex::contactsAt(contacts, m.visible);
    const QList<ContactGroup> indexGrouped = ContactSearchIndex::groupsOf(contacts, m.groups);
    QCOMPARE(ids(indexVisible), ids(visible));
    QCOMPARE(layout(indexGrouped), layout(grouped));
    QVERIFY(indexVisible == visible);
    QVERIFY(indexGrouped == grouped);
    for (const ContactSearchIndex::Group &g : m.groups)
        QVERIFY2(!g.members.isEmpty(), qPrintable(g.key));

    // The list rows: names and remark flags from the index, as from the remarks themselves.
    const QList<ContactRow> rows = ContactListModel::rowsOf(contacts, index, m.groups, 9);
    const QList<ContactRow> expected = ContactListModel::rowsOf(grouped, remarks, 9);
    QCOMPARE(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].name, expected[i].name);
        QCOMPARE(rows[i].section, expected[i].section);
        QCOMPARE(rows[i].hasRemark, expected[i].hasRemark);
        QCOMPARE(rows[i].selected, expected[i].selected);
        QVERIFY(rows[i] == expected[i]);
    }
}

// The sections of the whole list, spelled out: equal names keep list order ("Amy" 9, 10 and the trimmed
// " Amy" 11, then "amy" 19 after the capitals), "ß" under S after "s", "İ", accented capitals and Chinese
// under "#", sorted by code units.
void ContactSearchIndexTest::wholeListSections()
{
    const QList<ImContact> contacts = roster();
    const Remarks remarks = rosterRemarks();
    const ContactSearchIndex index(contacts, remarks);
    QCOMPARE(layout(ContactSearchIndex::groupsOf(contacts, index.groups())),
             layout(ContactDisplay::groupByLetter(contacts, remarks)));
    QCOMPARE(layout(ContactSearchIndex::groupsOf(contacts, index.groups())),
             QStringLiteral("A: 13,9,10,11,19 | C: 123 | D: 17 | S: 4,15,3 | Z: 8,20 | "
                            "#: 16,22,21,14,18,0,12,5,6,7,-4"));
    QCOMPARE(index.name(2), QStringLiteral("用户5"));
    QVERIFY(index.hasRemark(4));
    QVERIFY(!index.hasRemark(12));
}

QVL_TEST_MAIN(ContactSearchIndexTest)
#include "contact_search_index_test.moc"
