// The contacts search field: filtering 5,000 contacts and grouping the rest by letter on each keystroke, as the
// controller does it over its search index, as a ratio against a plain case-insensitive substring filter over
// the same display names, in this run.
#include "bench_timing.h"
#include "features/contacts/contact_display.h"
#include "features/contacts/contact_list_model.h"
#include "features/contacts/contact_search_index.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace qvl;

namespace {

using qvl::bench::bestOf;

volatile qsizetype sink = 0;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList latin{QStringLiteral("Alice"), QStringLiteral("bob"),   QStringLiteral("Carol"),
                            QStringLiteral("dave"),  QStringLiteral("Erin"),  QStringLiteral("frank"),
                            QStringLiteral("Grace"), QStringLiteral("heidi"), QStringLiteral("Ivan")};
    const QStringList chinese{QStringLiteral("张伟"), QStringLiteral("王芳"), QStringLiteral("李娜"),
                              QStringLiteral("刘洋"), QStringLiteral("陈静")};
    QList<ImContact> contacts;
    QMap<qint64, QString> remarks;
    for (int i = 0; i < 5000; ++i) {
        ImContact c;
        c.userId = 10000 + i;
        if (i % 3 == 0)
            c.nickname = chinese.at(i % chinese.size()) + QString::number(i);
        else if (i % 17 != 0)
            c.nickname = latin.at(i % latin.size()) + QLatin1Char(' ') + QString::number(i);
        if (i % 10 == 0)
            remarks.insert(c.userId, QStringLiteral("同事 ") + QString::number(i));
        contacts.append(c);
    }
    QStringList names;
    for (const ImContact &c : contacts)
        names << ContactDisplay::name(c, remarks);

    // Typing "alice 4" one key at a time, then a Chinese name and an id.
    const QStringList keystrokes{QStringLiteral("a"),      QStringLiteral("al"),     QStringLiteral("ali"),
                                 QStringLiteral("alic"),   QStringLiteral("alice"),  QStringLiteral("alice "),
                                 QStringLiteral("alice 4"), QStringLiteral("张"),    QStringLiteral("10042")};

    // The controller indexes a list once, when the list or the remarks change; a keystroke matches against
    // the index and takes the sections from it.
    const ContactSearchIndex index(contacts, remarks);
    const double rules = bestOf(7, 20, [&] {
        for (const QString &q : keystrokes) {
            const ContactSearchIndex::Match m = index.match(q);
            const QList<ImContact> visible = ContactSearchIndex::contactsAt(contacts, m.visible);
            sink = sink + visible.size() + ContactSearchIndex::groupsOf(contacts, m.groups).size();
        }
    });
    // What the search field costs on screen: the match, then the rows of the list model replaced.
    ContactListModel model;
    const double withRows = bestOf(7, 20, [&] {
        for (const QString &q : keystrokes) {
            const ContactSearchIndex::Match m = index.match(q);
            model.resetRows(ContactListModel::rowsOf(contacts, index, m.groups, 0));
            sink = sink + model.rowCount();
        }
    });
    const double filterOnly = bestOf(7, 20, [&] {
        for (const QString &q : keystrokes)
            sink = sink + index.match(q).visible.size();
    });
    const double indexing = bestOf(7, 5, [&] { sink = sink + ContactSearchIndex(contacts, remarks).size(); });
    const double plain = bestOf(7, 20, [&] {
        for (const QString &q : keystrokes) {
            QStringList out;
            for (const QString &n : names) {
                if (n.contains(q, Qt::CaseInsensitive))
                    out.append(n);
            }
            sink = sink + out.size();
        }
    });
    const int keys = int(keystrokes.size());
    std::printf("contacts filter and letter groups, 5000 contacts: %.0f us per keystroke; plain substring filter %.0f us; "
                "ratio %.2f (target <= 3; a frame is 16667 us)\n",
                rules / keys, plain / keys, rules / plain);
    std::printf("  of which the filter alone: %.0f us per keystroke\n", filterOnly / keys);
    std::printf("  the index, built once per list or remarks change: %.0f us\n", indexing);
    std::printf("contacts list rows replaced per keystroke: %.0f us; ratio %.2f against the plain filter\n",
                withRows / keys, withRows / plain);
    return 0;
}
