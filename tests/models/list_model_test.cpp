// Protects the list model every list copies: the smallest insert/remove signals, the key -> row index
// through every change, one dataChanged per row and turn with the union of the roles, no reset but
// resetRows, and paging: one page on its way at a time and only while there is more, a failed page that
// keeps the rows, and a late page dropped after a reset.
#include "model_tester.h"
#include "shared/models/list_model.h"
#include "shared/utils/id_key.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>

#include <QCoro/QCoroSignal>

using namespace qvl;
using namespace qvl::test;

namespace {

struct Row {
    QString id;
    QString title;
    int unread = 0;
    bool operator==(const Row &) const = default;
};

class RowModel : public ListModel<Row, QString> {
public:
    enum Role { TitleRole = FirstRecordRole, UnreadRole };
    bool localKeysAside = false; // keys beginning with "~" stay out of the index

protected:
    QString keyOf(const Row &r) const override { return r.id; }
    bool keptAside(const QString &key) const override { return localKeysAside && key.startsWith('~'); }
    QVariant roleData(const Row &r, int role) const override
    {
        if (role == TitleRole)
            return r.title;
        if (role == UnreadRole)
            return r.unread;
        return {};
    }
    QHash<int, QByteArray> recordRoleNames() const override { return {{TitleRole, "title"}, {UnreadRole, "unread"}}; }
};

// A list keyed by 64-bit ids, as the lists of posts, notices and contacts are.
struct IdRow {
    qint64 id = 0;
    bool operator==(const IdRow &) const = default;
};
class IdRowModel : public ListModel<IdRow, qint64> {
protected:
    qint64 keyOf(const IdRow &r) const override { return r.id; }
    QVariant roleData(const IdRow &, int) const override { return {}; }
    QHash<int, QByteArray> recordRoleNames() const override { return {}; }
};

QList<Row> rowsOf(const QString &keys)
{
    QList<Row> out;
    for (const QString &k : keys.split(',', Qt::SkipEmptyParts))
        out.append({k, "t-" + k, 0});
    return out;
}

// "a,b=x": rows a and b, b titled x (else "t-" and the key).
QList<Row> titledRows(const QString &spec)
{
    QList<Row> out;
    for (const QString &part : spec.split(',', Qt::SkipEmptyParts)) {
        const QString key = part.section('=', 0, 0);
        out.append({key, part.contains('=') ? part.section('=', 1) : "t-" + key, 0});
    }
    return out;
}

QString keysOf(const RowModel &m)
{
    QStringList keys;
    for (int i = 0; i < m.rowCount(); ++i)
        keys << m.index(i).data(ListModelBase::KeyRole).toString();
    return keys.join(',');
}

// The backend of a list under test: every fetch waits until the test answers it, by the order it was
// asked in (0 the first); an answer without a page throws.
class PageDesk : public QObject {
    Q_OBJECT
public:
    QList<int> asked; // the pages asked for, in order
    int answered = 0; // the fetches that ended

    RowModel::PageFetcher fetcher()
    {
        return [this](int page) { return fetch(page); };
    }
    void answer(int fetch, std::optional<RowModel::Page> page)
    {
        _answers[fetch] = std::move(page);
        emit answer_();
    }

signals:
    void answer_();

private:
    QCoro::Task<RowModel::Page> fetch(int page)
    {
        const int serial = int(asked.size());
        asked << page;
        while (_answers.find(serial) == _answers.end())
            co_await qCoro(this, &PageDesk::answer_);
        const std::optional<RowModel::Page> answer = _answers[serial];
        ++answered;
        if (!answer)
            throw std::runtime_error("连接已断开");
        co_return *answer;
    }
    std::map<int, std::optional<RowModel::Page>> _answers;
};

RowModel::Page pageOf(const QString &keys, bool hasMore) { return RowModel::Page::of(rowsOf(keys), hasMore); }

// Every key answers its own row.
bool indexHolds(const RowModel &m)
{
    for (int i = 0; i < m.rowCount(); ++i)
        if (m.rowOf(m.at(i).id) != i)
            return false;
    return true;
}

// A view of the model named "rows", built from qml and shown in a window of 200 × 400.
struct ShownList {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> view;
    QString error;
    QQuickItem *show(QObject *model, const char *qml, const char *url)
    {
        engine.rootContext()->setContextProperty("rows", model);
        QQmlComponent c(&engine);
        c.setData(qml, QUrl(QString::fromLatin1(url)));
        view.reset(c.create());
        auto *item = qobject_cast<QQuickItem *>(view.get());
        if (!item) {
            error = c.errorString();
            return nullptr;
        }
        item->setParentItem(window.contentItem());
        window.resize(200, 400);
        window.show();
        return item;
    }
};

} // namespace

class ListModelTest : public QObject {
    Q_OBJECT

private slots:
    // Scripts of changes on the rows a,b,c; "turn" lets the event loop run once.
    //   append/prepend k1,k2   insert <row> k   remove k   title k / unread k / all k (an update)
    void changes_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("signalLines");
        QTest::newRow("append") << "append d,e" << "a,b,c,d,e" << QStringList{"insert 3-4"};
        QTest::newRow("prepend keeps the order") << "prepend x,y" << "x,y,a,b,c" << QStringList{"insert 0-1"};
        QTest::newRow("insert in the middle") << "insert 1 m" << "a,m,b,c" << QStringList{"insert 1-1"};
        QTest::newRow("remove") << "remove b" << "a,c" << QStringList{"remove 1-1"};
        QTest::newRow("remove unknown") << "remove z" << "a,b,c" << QStringList{};
        QTest::newRow("known key appended updates its row")
            << "append b,d; turn" << "a,b,c,d" << QStringList{"insert 3-3", "changed 1 []"};
        QTest::newRow("a key twice in one page") << "append d,d" << "a,b,c,d" << QStringList{"insert 3-3"};
        QTest::newRow("only known keys: no insert") << "prepend a,c; turn" << "a,b,c"
                                                    << QStringList{"changed 0 []", "changed 2 []"};
        QTest::newRow("a burst on one row is one change")
            << "unread b; unread b; title b; unread b; turn" << "a,b,c" << QStringList{"changed 1 [257,258]"};
        QTest::newRow("nothing before the turn") << "unread a; title c" << "a,b,c" << QStringList{};
        QTest::newRow("every role wins over some") << "title a; all a; unread a; turn" << "a,b,c"
                                                   << QStringList{"changed 0 []"};
        QTest::newRow("change follows its row through a prepend")
            << "unread b; prepend x,y; turn" << "x,y,a,b,c" << QStringList{"insert 0-1", "changed 3 [258]"};
        QTest::newRow("change follows its row through a removal")
            << "unread c; remove a; turn" << "b,c" << QStringList{"remove 0-0", "changed 1 [258]"};
        QTest::newRow("a removed row signals no change")
            << "unread b; remove b; turn" << "a,c" << QStringList{"remove 1-1"};
        QTest::newRow("separate turns, separate changes")
            << "unread a; turn; unread a; turn" << "a,b,c" << QStringList{"changed 0 [258]", "changed 0 [258]"};
        QTest::newRow("rows in order") << "title c; unread a; turn" << "a,b,c"
                                       << QStringList{"changed 0 [258]", "changed 2 [257]"};
        QTest::newRow("one row appended") << "one d" << "a,b,c,d" << QStringList{"insert 3-3"};
        QTest::newRow("one row in the middle") << "oneat 1 m" << "a,m,b,c" << QStringList{"insert 1-1"};
        QTest::newRow("one known row updates it") << "one b; turn" << "a,b,c" << QStringList{"changed 1 []"};
        QTest::newRow("a change after an early flush joins the turn's")
            << "unread a; flush; unread b; title b; turn" << "a,b,c" << QStringList{"changed 0 [258]", "changed 1 [257,258]"};
        QTest::newRow("a new key keeps the row") << "rekey b z; turn" << "a,z,c" << QStringList{"changed 1 []"};
        QTest::newRow("the old key is free again") << "rekey b z; append b" << "a,z,c,b" << QStringList{"insert 3-3"};
        QTest::newRow("a new key taken by another row") << "rekey b c; turn" << "a,b,c" << QStringList{};
        QTest::newRow("an unknown key") << "rekey q z; turn" << "a,b,c" << QStringList{};
        QTest::newRow("the same key is an update") << "rekey a a; turn" << "a,b,c" << QStringList{"changed 0 []"};
        QTest::newRow("a new key then a removal before it")
            << "rekey c z; remove a; turn" << "b,z" << QStringList{"remove 0-0", "changed 1 []"};
        // Local keys ("~"), kept out of the index.
        QTest::newRow("a local key takes a lasting one") << "one ~t; rekey ~t z; turn" << "a,b,c,z"
                                                       << QStringList{"insert 3-3", "changed 3 []"};
        QTest::newRow("a local row follows a prepend and a removal")
            << "one ~t; prepend x; remove a; rekey ~t z; unread z; turn" << "x,b,c,z"
            << QStringList{"insert 3-3", "insert 0-0", "remove 1-1", "changed 3 []"};
        QTest::newRow("a local key shown twice updates its row")
            << "one ~t; one ~t; turn" << "a,b,c,~t" << QStringList{"insert 3-3", "changed 3 []"};
        QTest::newRow("a local key's new key taken by another row")
            << "one ~t; rekey ~t b; turn" << "a,b,c,~t" << QStringList{"insert 3-3"};
        QTest::newRow("a lasting key becomes a local one") << "rekey b ~t; one b; remove ~t" << "a,c,b"
                                                         << QStringList{"insert 3-3", "remove 1-1"};
        QTest::newRow("a removed local key is free again")
            << "oneat 1 ~t; remove ~t; append ~t,~u" << "a,b,c,~t,~u" << QStringList{"insert 1-1", "remove 1-1", "insert 3-4"};
    }
    void changes()
    {
        QFETCH(QString, script);
        QFETCH(QString, keys);
        QFETCH(QStringList, signalLines);
        RowModel m;
        m.localKeysAside = true;
        auto tester = attachModelTester(&m);
        m.resetRows(rowsOf("a,b,c"));
        ModelSignals seen(&m);
        for (const QString &step : script.split(';', Qt::SkipEmptyParts)) {
            const QStringList w = step.trimmed().split(' ');
            const QString verb = w[0];
            if (verb == "append")
                m.appendRows(rowsOf(w[1]));
            else if (verb == "prepend")
                m.prependRows(rowsOf(w[1]));
            else if (verb == "insert")
                m.insertRows(w[1].toInt(), rowsOf(w[2]));
            else if (verb == "remove")
                m.removeRow(w[1]);
            else if (verb == "title")
                QVERIFY(m.updateRow(w[1], [](Row &r) { r.title += "'"; }, {RowModel::TitleRole}));
            else if (verb == "unread")
                QVERIFY(m.updateRow(w[1], [](Row &r) { ++r.unread; }, {RowModel::UnreadRole}));
            else if (verb == "all")
                QVERIFY(m.updateRow(w[1], Row{w[1], "new", 9}));
            else if (verb == "one")
                m.appendRow(Row{w[1], "t-" + w[1], 0});
            else if (verb == "oneat")
                m.insertRow(w[1].toInt(), Row{w[2], "t-" + w[2], 0});
            else if (verb == "flush")
                m.flushChanges();
            else if (verb == "rekey")
                m.rekeyRow(w[1], Row{w[2], "re", 1});
            else if (verb == "turn")
                QCoreApplication::processEvents();
            else
                QFAIL(qPrintable("unknown step " + step));
            QVERIFY2(indexHolds(m), qPrintable(step));
        }
        QCOMPARE(keysOf(m), keys);
        QCOMPARE(seen.take(), signalLines);
        QCoreApplication::processEvents(); // what is still pending goes out; the checker sees it too
    }

    void anUpdateShowsAtOnceAndIsSignalledLater()
    {
        RowModel m;
        auto tester = attachModelTester(&m);
        m.resetRows(rowsOf("a,b"));
        ModelSignals seen(&m);
        QVERIFY(m.updateRow("b", [](Row &r) { r.unread = 7; }, {RowModel::UnreadRole}));
        QCOMPARE(m.index(1).data(RowModel::UnreadRole).toInt(), 7);
        QCOMPARE(seen.take(), QStringList{});
        m.flushChanges();
        QCOMPARE(seen.take(), QStringList{"changed 1 [258]"});
        QCoreApplication::processEvents();
        QCOMPARE(seen.take(), QStringList{}); // flushed once only
    }

    void refusedUpdates()
    {
        RowModel m;
        auto tester = attachModelTester(&m);
        m.resetRows(rowsOf("a,b"));
        ModelSignals seen(&m);
        QVERIFY(!m.updateRow("z", Row{"z", "?", 1}));                    // unknown key
        QVERIFY(!m.updateRow("a", Row{"b", "?", 1}));                    // would change the key
        QVERIFY(!m.updateRow("a", [](Row &r) { r.id = "c"; }));          // the same, in place
        QCoreApplication::processEvents();
        QCOMPARE(seen.take(), QStringList{});
        QCOMPARE(m.find("a")->title, QString("t-a"));
        QCOMPARE(m.find("z"), nullptr);
    }

    void replaceRowsKeepsTheRowsInBoth_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("signals_");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("aside");
        QTest::newRow("a filter narrows") << "a,b,c,d,e" << "b,d" << QStringList{"remove 0-0", "remove 1-1", "remove 2-2"}
                                          << "b,d" << false;
        QTest::newRow("a filter widens") << "b,d" << "a,b,c,d,e" << QStringList{"insert 0-0", "insert 2-2", "insert 4-4"}
                                         << "a,b,c,d,e" << false;
        QTest::newRow("neighbours go in one removal") << "a,b,c,d" << "a,d" << QStringList{"remove 1-2"} << "a,d" << false;
        QTest::newRow("and come in one insertion") << "a,d" << "a,b,c,d" << QStringList{"insert 1-2"} << "a,b,c,d" << false;
        QTest::newRow("other rows altogether") << "a,b" << "x,y,z" << QStringList{"remove 0-1", "insert 0-2"} << "x,y,z" << false;
        QTest::newRow("to none") << "a,b" << "" << QStringList{"remove 0-1"} << "" << false;
        QTest::newRow("from none") << "" << "a,b" << QStringList{"insert 0-1"} << "a,b" << false;
        QTest::newRow("the same rows") << "a,b,c" << "a,b,c" << QStringList{} << "a,b,c" << false;
        QTest::newRow("a row that stays with another record") << "a,b,c" << "a,b=new,c" << QStringList{"changed 1 []"}
                                                                << "a,b,c" << false;
        QTest::newRow("one row to the top: it alone moves") << "a,b,c,d" << "d,a,b,c"
                                                              << QStringList{"remove 3-3", "insert 0-0"} << "d,a,b,c" << false;
        QTest::newRow("the other way round") << "a,b,c" << "c,b,a" << QStringList{"remove 1-2", "insert 0-1"} << "c,b,a"
                                             << false;
        QTest::newRow("a key twice: the first place, the last record")
            << "a,b" << "b,c,b=last" << QStringList{"remove 0-0", "insert 1-1", "changed 0 []"} << "b,c" << false;
        QTest::newRow("keys kept aside") << "~1,a,~2,b" << "a,~2,c,~3" << QStringList{"remove 0-0", "remove 2-2", "insert 2-3"}
                                         << "a,~2,c,~3" << true;
    }
    // A list shown anew with rows it mostly had: removals and insertions only (never a reset), the rows in
    // both stay rows, the index finds every key at its row, and the count is signalled once.
    void replaceRowsKeepsTheRowsInBoth()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, signals_);
        QFETCH(QString, keys);
        QFETCH(bool, aside);
        RowModel m;
        m.localKeysAside = aside;
        auto tester = attachModelTester(&m);
        m.resetRows(titledRows(before));
        m.updateRow(m.count() ? m.at(0).id : QString(), [](Row &) {}); // a change pending, flushed first
        ModelSignals seen(&m);
        QSignalSpy count(&m, &ListModelBase::countChanged);
        m.replaceRows(titledRows(after));
        m.flushChanges();
        QStringList lines = seen.take();
        if (!lines.isEmpty() && lines.first().startsWith("changed 0 [") && !before.isEmpty())
            lines.removeFirst(); // the pending change of the first row, out before the rows change
        QCOMPARE(lines, signals_);
        QCOMPARE(keysOf(m), keys);
        QCOMPARE(count.count(), titledRows(before).size() == m.count() ? 0 : 1);
        const QStringList k = keys.split(',', Qt::SkipEmptyParts);
        for (int i = 0; i < k.size(); ++i) {
            QCOMPARE(m.rowOf(k[i]), i);
            QCOMPARE(m.at(i).id, k[i]);
        }
        QVERIFY(!m.contains("zz"));
        if (after.contains("b=new"))
            QCOMPARE(m.find("b")->title, QString("new"));
        if (after.contains("b=last"))
            QCOMPARE(m.find("b")->title, QString("last"));
        // The rows work as rows afterwards.
        m.appendRows(rowsOf("q"));
        QCOMPARE(m.rowOf("q"), m.count() - 1);
        QVERIFY(m.removeRow("q"));
    }

    // Long lists under random filters: the rows always end as asked, with no reset.
    void replaceRowsUnderRandomFilters()
    {
        RowModel m;
        auto tester = attachModelTester(&m);
        QList<Row> all;
        for (int i = 0; i < 300; ++i)
            all.append({QString::number(i), "t", 0});
        m.resetRows(all);
        ModelSignals seen(&m);
        QRandomGenerator random(7);
        for (int round = 0; round < 40; ++round) {
            QList<Row> wanted;
            for (const Row &r : std::as_const(all))
                if (random.bounded(3) != 0)
                    wanted.append(r);
            if (round % 5 == 4)
                std::shuffle(wanted.begin(), wanted.end(), std::mt19937(round));
            m.replaceRows(wanted);
            QCOMPARE(m.count(), int(wanted.size()));
            for (int i = 0; i < wanted.size(); ++i)
                QCOMPARE(m.rowOf(wanted[i].id), i);
        }
        QVERIFY(!seen.take().contains("reset"));
    }

    // A view keeps the items of the rows it shows before and after, and makes items only for the rows
    // that come.
    void aViewKeepsTheItemsOfRowsThatStay()
    {
        RowModel m;
        m.resetRows(rowsOf("a,b,c,d,e,f,g,h"));
        ShownList shownList;
        QQuickItem *item = shownList.show(&m,
            "import QtQuick\n"
            "ListView { width: 200; height: 400; reuseItems: true; model: rows\n"
            "  property int made: 0\n"
            "  delegate: Text { required property string key; required property string title\n"
            "                   objectName: 'row_' + key; text: title; height: 20\n"
            "                   Component.onCompleted: ListView.view.made++ } }",
            "qrc:/test/Kept.qml");
        QVERIFY2(item, qPrintable(shownList.error));
        const auto rowItem = [&](const QString &key) -> QQuickItem * {
            for (QQuickItem *child : item->property("contentItem").value<QQuickItem *>()->childItems())
                if (child->objectName() == "row_" + key && child->isVisible())
                    return child;
            return nullptr;
        };
        QVERIFY(waitFor([&] { return rowItem("h") != nullptr; }));
        QPointer<QQuickItem> b = rowItem("b"), e = rowItem("e");
        const int made = item->property("made").toInt();
        m.replaceRows(rowsOf("b,e,x"));
        QVERIFY(waitFor([&] { return rowItem("x") != nullptr && item->property("count").toInt() == 3; }));
        QTest::qWait(50);
        QVERIFY(b && e);
        QCOMPARE(rowItem("b"), b.data());
        QCOMPARE(rowItem("e"), e.data());
        // One item at most is made, for x, the row that came (the items the removed rows let go may
        // still be on their way to the pool when x is laid out); none for the rows that stayed.
        const int madeNow = item->property("made").toInt();
        QVERIFY2(madeNow <= made + 1, qPrintable(QString("%1 items made, %2 before").arg(madeNow).arg(made)));
    }

    // An integer key reaches a view as its decimal text, whole: ids above 2^31 and 2^53 (2^53 + 3 and
    // 2^53 + 4 are one number in JS) each name their own row, in C++ and in QML.
    void integerKeysReachTheViewWhole()
    {
        const QList<qint64> ids{7, 3000000001, 3000000002, 9007199254740995, 9007199254740996, 9223372036854775807};
        IdRowModel m;
        QList<IdRow> rows;
        for (qint64 id : ids)
            rows.append(IdRow{id});
        m.resetRows(rows);
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(m.index(i).data(ListModelBase::KeyRole), QVariant(QString::number(ids[i])));
        ShownList shownList;
        QQuickItem *item = shownList.show(&m,
            "import QtQuick\n"
            "ListView { width: 200; height: 400; model: rows\n"
            "  delegate: Item { required property string key; objectName: 'row_' + key; height: 20 } }",
            "qrc:/test/Ids.qml");
        QVERIFY2(item, qPrintable(shownList.error));
        QStringList shown;
        QVERIFY(waitFor([&] {
            shown.clear();
            for (QQuickItem *child : item->property("contentItem").value<QQuickItem *>()->childItems())
                if (child->objectName().startsWith("row_"))
                    shown << child->objectName().mid(4);
            return shown.size() == ids.size();
        }));
        for (qint64 id : ids)
            QVERIFY2(shown.contains(QString::number(id)), qPrintable(shown.join(' ')));
    }

    // A view's key names the id it was given, and only a whole positive decimal number within 64 bits
    // names one: anything else is none (0), never a cut or rounded id.
    void idKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("id");
        QTest::newRow("small") << "7" << qint64(7);
        QTest::newRow("above 2^31") << "3000000002" << qint64(3000000002);
        QTest::newRow("above 2^53") << "9007199254740995" << qint64(9007199254740995);
        QTest::newRow("largest") << "9223372036854775807" << qint64(9223372036854775807);
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("negative") << "-3" << qint64(0);
        QTest::newRow("a JS number's text") << "9.007199254740996e+15" << qint64(0);
        QTest::newRow("a fraction") << "12.5" << qint64(0);
        QTest::newRow("not a number") << "abc" << qint64(0);
    }
    void idKeys()
    {
        QFETCH(QString, key);
        QFETCH(qint64, id);
        QCOMPARE(IdKey::idOf(key), id);
        if (id > 0)
            QCOMPARE(IdKey::of(id), key);
    }
    void noIdHasNoKey()
    {
        QCOMPARE(IdKey::of(qint64(0)), QString());
        QCOMPARE(IdKey::of(qint64(-5)), QString());
        QCOMPARE(IdKey::of(std::optional<qint64>()), QString());
        QCOMPARE(IdKey::of(std::optional<qint64>(42)), QString("42"));
    }

    void resetIsTheOnlyReset()
    {
        RowModel m;
        auto tester = attachModelTester(&m);
        ModelSignals seen(&m);
        QSignalSpy count(&m, &ListModelBase::countChanged);
        m.resetRows(rowsOf("a,b,a,c"));
        QCOMPARE(keysOf(m), QString("a,b,c"));
        m.updateRow("a", [](Row &r) { r.unread = 1; });
        m.resetRows(rowsOf("x")); // a pending change of the old rows goes with them
        QCoreApplication::processEvents();
        QCOMPARE(seen.take(), (QStringList{"reset", "reset"}));
        QCOMPARE(count.count(), 2);
        QCOMPARE(m.property("count").toInt(), 1);
    }

    void longHistoryKeepsItsIndex()
    {
        RowModel m;
        auto tester = attachModelTester(&m);
        QList<Row> page;
        for (int i = 0; i < 10000; ++i)
            page.append({QString::number(i), {}, 0});
        m.resetRows(page);
        QList<Row> older;
        for (int i = -100; i < 0; ++i)
            older.append({QString::number(i), {}, 0});
        m.prependRows(older);
        QCOMPARE(m.rowCount(), 10100);
        QCOMPARE(m.rowOf("-100"), 0);
        QCOMPARE(m.rowOf("9999"), 10099);
        QVERIFY(m.removeRow("0"));
        QCOMPARE(m.rowOf("9999"), 10098);
        QVERIFY(indexHolds(m));
    }

    // Random inserts, removals and new keys against a plain list of the keys: the index answers every
    // shown key with its row and no removed one, through growth and removals inside runs of entries; with
    // local keys, also while keys go from the index to the short list of rows and back.
    void indexFollowsEveryChange_data()
    {
        QTest::addColumn<bool>("localKeys");
        QTest::newRow("every key in the index") << false;
        QTest::newRow("local keys aside") << true;
    }
    void indexFollowsEveryChange()
    {
        QFETCH(bool, localKeys);
        RowModel m;
        m.localKeysAside = localKeys;
        QStringList expected;
        QStringList gone;
        QRandomGenerator random(7);
        int next = 0;
        // A local key now and then (one in five).
        auto newKey = [&] {
            const bool local = localKeys && random.bounded(5) == 0;
            return (local ? "~k" : "k") + QString::number(next++);
        };
        for (int step = 0; step < 6000; ++step) {
            const int op = expected.isEmpty() ? 0 : int(random.bounded(4));
            if (op == 0) {
                const QString key = newKey();
                m.appendRow({key, {}, 0});
                expected.append(key);
            } else if (op == 1) {
                const QString key = newKey();
                const int row = int(random.bounded(expected.size() + 1));
                m.insertRow(row, {key, {}, 0});
                expected.insert(row, key);
            } else if (op == 2) {
                const QString key = expected.takeAt(int(random.bounded(expected.size())));
                QVERIFY(m.removeRow(key));
                gone.append(key);
            } else {
                const int row = int(random.bounded(expected.size()));
                const QString key = newKey();
                QVERIFY(m.rekeyRow(expected[row], {key, {}, 0}));
                gone.append(std::exchange(expected[row], key));
            }
            if (step % 500 == 0 || step == 5999) {
                QCOMPARE(keysOf(m), expected.join(','));
                QVERIFY(indexHolds(m));
                for (const QString &key : std::as_const(gone))
                    QCOMPARE(m.rowOf(key), -1);
            }
        }
    }

    void pagingFetchesOnePageAtATime()
    {
        RowModel m;
        auto tester = attachModelTester(&m);
        PageDesk desk;
        m.setPageFetcher(desk.fetcher());
        QVERIFY(!m.canFetchMore({})); // nothing to load until the first page is asked for
        m.fetchMore({});
        QVERIFY(desk.asked.isEmpty());
        m.reload();
        QVERIFY(m.loading() && m.loadingFirstPage() && !m.loadingMore());
        QVERIFY(!m.canFetchMore({}));
        m.loadMore(); // while a page is on its way: nothing is asked
        m.fetchMore({});
        QCOMPARE(desk.asked, QList<int>{1});
        desk.answer(0, pageOf("a,b", true));
        QVERIFY(waitFor([&] { return !m.loading(); }));
        QCOMPARE(keysOf(m), QString("a,b"));
        QCOMPARE(m.pagesLoaded(), 1);
        m.loadMore();
        QVERIFY(m.loadingMore() && !m.loadingFirstPage());
        m.loadMore();
        QCOMPARE(desk.asked, (QList<int>{1, 2}));
        ModelSignals signals_(&m);
        desk.answer(1, pageOf("b,c", false)); // a row already listed is not added again
        QVERIFY(waitFor([&] { return !m.loading(); }));
        QCOMPARE(keysOf(m), QString("a,b,c"));
        QCOMPARE(signals_.take(), QStringList{"insert 2-2"});
        QCOMPARE(m.pagesLoaded(), 2);
        QVERIFY(!m.hasMore());
        m.loadMore();
        QCOMPARE(desk.asked.size(), 2);
        QVERIFY(!m.canFetchMore(m.index(0))); // a list has no children
    }

    // A reload's first page over rows already shown (a refreshed feed, a reloaded grid) changes them by
    // removals and insertions, so a view keeps the items of the rows in both; it is never a reset.
    void aReloadKeepsTheRowsItShares_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("one new on top") << "a,b,c" << "n,a,b" << QStringList{"remove 2-2", "insert 0-0"};
        QTest::newRow("two pages shown, the first again") << "a,b,c,d" << "a,b" << QStringList{"remove 2-3"};
        QTest::newRow("all new") << "a,b" << "x,y" << QStringList{"remove 0-1", "insert 0-1"};
        QTest::newRow("the same") << "a,b" << "a,b" << QStringList{};
    }
    void aReloadKeepsTheRowsItShares()
    {
        QFETCH(QString, shown);
        QFETCH(QString, first);
        QFETCH(QStringList, changes);
        RowModel m;
        auto tester = attachModelTester(&m);
        PageDesk desk;
        m.setPageFetcher(desk.fetcher());
        m.reload();
        desk.answer(0, pageOf(shown, true));
        QVERIFY(waitFor([&] { return !m.loading(); }));
        ModelSignals seen(&m);
        m.reload();
        desk.answer(1, pageOf(first, true));
        QVERIFY(waitFor([&] { return !m.loading(); }));
        QCOMPARE(keysOf(m), first);
        QCOMPARE(m.pagesLoaded(), 1);
        QCOMPARE(seen.take(), changes);
        QVERIFY(indexHolds(m));
    }

    // A page that adds nothing ends the paging, whatever its answer says; the page count stays.
    void aPageOfKnownRowsEndsThePaging()
    {
        RowModel m;
        auto tester = attachModelTester(&m);
        PageDesk desk;
        m.setPageFetcher(desk.fetcher());
        m.reload();
        desk.answer(0, pageOf("a,b", true));
        QVERIFY(waitFor([&] { return !m.loading(); }));
        m.loadMore();
        desk.answer(1, pageOf("b,a", true));
        QVERIFY(waitFor([&] { return !m.loading(); }));
        QVERIFY(!m.hasMore());
        QCOMPARE(m.pagesLoaded(), 1);
        QCOMPARE(keysOf(m), QString("a,b"));
        // The first page asked for again over the pages shown: they said there is no more, and a failed
        // refresh keeps that (no "加载更多" under the list); the answer that comes says anew.
        m.reload();
        QVERIFY(!m.hasMore());
        desk.answer(2, RowModel::Page::failure());
        QVERIFY(waitFor([&] { return !m.loading(); }));
        QVERIFY(!m.hasMore());
        QCOMPARE(keysOf(m), QString("a,b"));
        m.reload();
        desk.answer(3, pageOf("a,b", true));
        QVERIFY(waitFor([&] { return !m.loading(); }));
        QVERIFY(m.hasMore());
    }

    // A failed page keeps the rows and hasMore, sets the error it names, and the owner's next ask tries the
    // same page again (a view's does not); a first page asked for again, or a page that comes, clears the
    // error.
    void aFailedPageKeepsTheRows_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("thrown");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("error");
        QTest::newRow("first page, named") << 1 << false << "加载失败（500）" << "加载失败（500）";
        QTest::newRow("first page, thrown") << 1 << true << "" << "连接已断开";
        QTest::newRow("further page, named") << 2 << false << "加载更多失败" << "加载更多失败";
        QTest::newRow("further page, thrown") << 2 << true << "" << "连接已断开";
        QTest::newRow("further page, only logged") << 2 << false << "" << "";
    }
    void aFailedPageKeepsTheRows()
    {
        QFETCH(int, page);
        QFETCH(bool, thrown);
        QFETCH(QString, named);
        QFETCH(QString, error);
        RowModel m;
        auto tester = attachModelTester(&m);
        PageDesk desk;
        m.setPageFetcher(desk.fetcher());
        m.reload();
        desk.answer(0, pageOf("a,b", true));
        QVERIFY(waitFor([&] { return !m.loading(); }));
        ModelSignals signals_(&m);
        QSignalSpy errors(&m, &ListModelBase::errorChanged);
        page == 1 ? m.reload() : m.loadMore();
        desk.answer(1, thrown ? std::nullopt : std::optional<RowModel::Page>(RowModel::Page::failure(named)));
        QVERIFY(waitFor([&] { return !m.loading(); }));
        QCOMPARE(m.error(), error);
        QCOMPARE(errors.size(), error.isEmpty() ? 0 : 1);
        QCOMPARE(keysOf(m), QString("a,b"));
        QCOMPARE(signals_.take(), QStringList{});
        QVERIFY(m.hasMore());
        QCOMPARE(m.pagesLoaded(), 1);
        // A view nearing the end does not ask a failing server again by itself; the owner does.
        QVERIFY(!m.canFetchMore({}));
        m.fetchMore({});
        QCOMPARE(desk.asked, (QList<int>{1, page}));
        page == 1 ? m.reload() : m.loadMore();
        QCOMPARE(desk.asked, (QList<int>{1, page, page}));
        if (page == 1)
            QCOMPARE(m.error(), QString()); // asked for again
        desk.answer(2, pageOf(page == 1 ? "x" : "c", false));
        QVERIFY(waitFor([&] { return !m.loading(); }));
        QCOMPARE(keysOf(m), QString(page == 1 ? "x" : "a,b,c"));
        QCOMPARE(m.error(), QString()); // the last page came
    }

    // A page still on its way when the list is reset (a new session, another list shown) or its first
    // page asked for again is dropped when it comes: no row, flag or error of it shows.
    void aLatePageIsDropped_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<int>("latePage");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QList<int>>("asked");
        QTest::newRow("reset during a first page") << "reset" << 1 << "" << QList<int>{1, 1};
        QTest::newRow("reset during a further page") << "reset" << 2 << "" << QList<int>{1, 2};
        QTest::newRow("rows held elsewhere during a further page") << "restore" << 2 << "h,i" << QList<int>{1, 2};
        QTest::newRow("a first page asked again during a further page") << "reload" << 2 << "n" << QList<int>{1, 2, 1};
        QTest::newRow("a first page asked again during a first page") << "reload" << 1 << "n" << QList<int>{1, 1, 1};
    }
    void aLatePageIsDropped()
    {
        QFETCH(QString, drop);
        QFETCH(int, latePage);
        QFETCH(QString, keys);
        QFETCH(QList<int>, asked);
        RowModel m;
        auto tester = attachModelTester(&m);
        PageDesk desk;
        m.setPageFetcher(desk.fetcher());
        m.reload();
        desk.answer(0, pageOf("a,b", true));
        QVERIFY(waitFor([&] { return !m.loading(); }));
        latePage == 1 ? m.reload() : m.loadMore();
        QVERIFY(m.loading());
        if (drop == "reset")
            m.resetPages();
        else if (drop == "restore")
            m.resetPages(rowsOf("h,i"), 1, true);
        else
            m.reload();
        QCOMPARE(m.loading(), drop == "reload");
        if (drop == "reload") {
            desk.answer(2, pageOf("n", false));
            QVERIFY(waitFor([&] { return !m.loading(); }));
        }
        ModelSignals signals_(&m);
        QSignalSpy flags(&m, &ListModelBase::hasMoreChanged);
        desk.answer(1, latePage == 1 ? pageOf("late", false) : RowModel::Page::failure("迟到的失败"));
        QVERIFY(waitFor([&] { return desk.answered == int(desk.asked.size()); })); // what it brought changes nothing
        QCOMPARE(keysOf(m), keys);
        QCOMPARE(signals_.take(), QStringList{});
        QCOMPARE(flags.size(), 0);
        QCOMPARE(m.error(), QString());
        QVERIFY(!m.loading());
        QCOMPARE(desk.asked.mid(0, 2), asked.mid(0, 2));
        if (drop == "reset") {
            // Paging starts over from the first page.
            QVERIFY(m.hasMore());
            m.loadMore();
            QCOMPARE(desk.asked.last(), 1);
        } else if (drop == "restore") {
            m.loadMore();
            QCOMPARE(desk.asked.last(), 2); // after the one page the held rows fill
        } else {
            QCOMPARE(desk.asked, asked);
        }
    }

    // A list that awaits its first page: a reload while one is on its way asks nothing more and that page
    // answers; after a reset during a first page, the next first page is asked once the dropped one is in
    // (loading shows meanwhile); a further page on its way is dropped and the first page asked at once.
    // Steps: reload, more (loadMore), reset, restore (rows held elsewhere), answer<n>:<keys> (the n-th
    // fetch answers), asked=<n> (that many fetches so far).
    void aReloadAwaitingTheFirstPage_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<int>>("asked");
        QTest::addColumn<QString>("keys");
        QTest::newRow("during a first page") << "reload reload asked=2 answer1:n" << QList<int>{1, 1} << "n";
        QTest::newRow("after a reset during a first page")
            << "reload reset reload asked=2 answer1:late asked=3 answer2:n" << QList<int>{1, 1, 1} << "n";
        QTest::newRow("a reset while waiting") << "reload reset reload restore answer1:late asked=2" << QList<int>{1, 1}
                                                << "h";
        QTest::newRow("during a further page") << "more reload asked=3 answer2:n answer1:late" << QList<int>{1, 2, 1} << "n";
        QTest::newRow("after a reset during a further page") << "more reset reload asked=3 answer2:n answer1:late"
                                                             << QList<int>{1, 2, 1} << "n";
    }
    void aReloadAwaitingTheFirstPage()
    {
        QFETCH(QString, script);
        QFETCH(QList<int>, asked);
        QFETCH(QString, keys);
        RowModel m;
        m.setReloadDuringFetch(ListModelBase::ReloadDuringFetch::AwaitFirstPage);
        auto tester = attachModelTester(&m);
        PageDesk desk;
        m.setPageFetcher(desk.fetcher());
        m.reload();
        desk.answer(0, pageOf("a,b", true));
        QVERIFY(waitFor([&] { return !m.loading(); }));
        int answers = 1;
        for (const QString &step : script.split(' ')) {
            if (step == "reload") {
                m.reload();
                QVERIFY(m.loadingFirstPage());
            } else if (step == "more") {
                m.loadMore();
            } else if (step == "reset") {
                m.resetPages();
            } else if (step == "restore") {
                m.resetPages(rowsOf("h"), 1, true);
                QVERIFY(!m.loading());
            } else if (step.startsWith("asked=")) {
                QCOMPARE(desk.asked.size(), step.mid(6).toInt());
            } else {
                const QStringList answer = step.mid(6).split(':');
                desk.answer(answer[0].toInt(), pageOf(answer[1], false));
                ++answers;
                QVERIFY(waitFor([&] { return desk.answered == answers; }));
            }
        }
        QVERIFY(waitFor([&] { return !m.loading(); }));
        QCOMPARE(desk.asked, asked);
        QCOMPARE(keysOf(m), keys);
        QCOMPARE(desk.answered, int(desk.asked.size()));
    }

    // untilSettled completes once the page on its way is in, or at once when none is.
    void untilSettledWaitsForThePage()
    {
        RowModel m;
        PageDesk desk;
        m.setPageFetcher(desk.fetcher());
        bool settled = false;
        auto waitIdle = [&]() -> QCoro::Task<void> {
            co_await m.untilSettled();
            settled = true;
        };
        waitIdle();
        QVERIFY(settled);
        settled = false;
        m.reload();
        auto task = waitIdle();
        QVERIFY(!settled);
        desk.answer(0, pageOf("a", false));
        QVERIFY(waitFor([&] { return settled; }));
        QCOMPARE(keysOf(m), QString("a"));
    }

    // A real view: delegates read the roles by name, an update redraws the row in the next turn, and a
    // view that reaches the end of a list with more asks for the next page.
    void aListViewShowsRowsAndPages()
    {
        RowModel m;
        auto tester = attachModelTester(&m);
        PageDesk desk;
        m.setPageFetcher(desk.fetcher());
        m.resetPages(rowsOf("a,b"), 1, true);
        ShownList shownList;
        QQuickItem *item = shownList.show(&m,
            "import QtQuick\n"
            "ListView { width: 200; height: 400; reuseItems: true; model: rows\n"
            "  delegate: Text { required property string key; required property string title\n"
            "                   required property int unread\n"
            "                   objectName: 'row_' + key; text: title + ':' + unread; height: 20 } }",
            "qrc:/test/List.qml");
        QVERIFY2(item, qPrintable(shownList.error));
        QVERIFY(waitFor([&] { return desk.asked.size() == 1; }));
        QCOMPARE(desk.asked, QList<int>{2});
        desk.answer(0, pageOf("c", false));
        QQuickItem *b = nullptr;
        QVERIFY(waitFor([&] {
            for (QQuickItem *child : item->property("contentItem").value<QQuickItem *>()->childItems())
                if (child->objectName() == "row_b")
                    b = child;
            return b != nullptr && item->property("count").toInt() == 3;
        }));
        QCOMPARE(b->property("text").toString(), QString("t-b:0"));
        m.updateRow("b", [](Row &r) { r.unread = 4; }, {RowModel::UnreadRole});
        QVERIFY(waitFor([&] { return b->property("text").toString() == "t-b:4"; }));
        QCOMPARE(desk.asked.size(), 1);
    }
};

QVL_TEST_MAIN(ListModelTest)
#include "list_model_test.moc"
