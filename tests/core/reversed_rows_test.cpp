// The reversed list under the item model tester: whatever the source does, the rows here are its rows the
// other way round, and every change is announced at the reversed place.
#include "core/reversed_rows.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <functional>

using namespace qvl;

namespace {

// Reads the display value in column 0 of every row, top to bottom, so a model and its reverse can
// be compared as plain lists.
QStringList rowsOf(const QAbstractItemModel &m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.index(i, 0).data().toString();
    return out;
}

// Takes the list by value and reverses the copy, leaving the caller's list untouched.
QStringList reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

using Change = std::function<void(QStringListModel &)>;

} // namespace

class ReversedRowsTest : public QObject {
    Q_OBJECT
private slots:
    // Every change runs against the five rows a to e. For example, "moved" moves rows 0 and 1 to
    // before row 4, which gives c d a b e, so this list must then read e b a d c.
    void followsTheSource_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("appended at the end") << Change([](QStringListModel &m) {
            m.insertRows(m.rowCount(), 2);
            m.setData(m.index(m.rowCount() - 2), "n1");
            m.setData(m.index(m.rowCount() - 1), "n2");
        });
        QTest::newRow("inserted at the start") << Change([](QStringListModel &m) {
            m.insertRows(0, 3);
            for (int i = 0; i < 3; ++i)
                m.setData(m.index(i), QStringLiteral("o%1").arg(i));
        });
        QTest::newRow("inserted in the middle") << Change([](QStringListModel &m) {
            m.insertRows(2, 1);
            m.setData(m.index(2), "mid");
        });
        QTest::newRow("removed at the end") << Change([](QStringListModel &m) { m.removeRows(m.rowCount() - 2, 2); });
        QTest::newRow("removed in the middle") << Change([](QStringListModel &m) { m.removeRows(1, 2); });
        QTest::newRow("all removed") << Change([](QStringListModel &m) { m.removeRows(0, m.rowCount()); });
        QTest::newRow("changed") << Change([](QStringListModel &m) { m.setData(m.index(1), "changed"); });
        QTest::newRow("reset") << Change([](QStringListModel &m) { m.setStringList({"x", "y"}); });
        QTest::newRow("moved") << Change([](QStringListModel &m) { m.moveRows({}, 0, 2, {}, 4); });
    }
    void followsTheSource()
    {
        QFETCH(Change, change);
        QStringListModel source(QStringList{"a", "b", "c", "d", "e"});
        ReversedRows rows;
        // The tester is attached before setSource, so the signals sent while switching source are
        // checked as well.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rows.setSource(&source);
        QCOMPARE(rowsOf(rows), reversed(rowsOf(source)));
        change(source);
        QCOMPARE(rowsOf(rows), reversed(rowsOf(source)));
        // With 5 source rows, row 0 here is source row 4 and row 4 is source row 0; rowOf must
        // undo sourceRow for every row.
        for (int i = 0; i < rows.rowCount(); ++i) {
            QCOMPARE(rows.sourceRow(i), source.rowCount() - 1 - i);
            QCOMPARE(rows.rowOf(rows.sourceRow(i)), i);
        }
    }

    // A change is announced where it shows: the newest source row is row 0 here.
    void announcesAtTheReversedPlace()
    {
        QStringListModel source(QStringList{"a", "b", "c"});
        ReversedRows rows;
        rows.setSource(&source);
        QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        // Appending after the last of three source rows is announced as a single insert at row 0,
        // with first and last both 0.
        source.insertRows(3, 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0][1].toInt(), 0);
        QCOMPARE(inserted[0][2].toInt(), 0);
        source.setData(source.index(3), "d");
        QCOMPARE(changed.size(), 1);
        // The change to source row 3 is announced at row 0, the row where it now shows.
        QCOMPARE(changed[0][0].toModelIndex().row(), 0);
        QCOMPARE(rows.index(0, 0).data().toString(), QStringLiteral("d"));
    }

    // A source that goes away leaves an empty list, and what is no item model shows nothing.
    void sourceGone()
    {
        ReversedRows rows;
        auto *source = new QStringListModel(QStringList{"a", "b"});
        rows.setSource(source);
        QCOMPARE(rows.rowCount(), 2);
        // Deleting the source must leave zero rows, with no dangling pointer left to read through.
        delete source;
        QCOMPARE(rows.rowCount(), 0);
        QObject notAModel;
        // An object that is not an item model leaves the list empty, and index returns an invalid
        // index for row 0.
        rows.setSourceValue(QVariant::fromValue<QObject *>(&notAModel));
        QCOMPARE(rows.rowCount(), 0);
        QVERIFY(!rows.index(0, 0).isValid());
    }
};

QTEST_GUILESS_MAIN(ReversedRowsTest)
#include "reversed_rows_test.moc"
