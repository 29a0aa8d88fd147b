// Protects the shortcuts list: one row per tab label and the three fixed ones, keyed by the keys, rebuilt
// with one reset when the labels change.
#include "features/settings/shortcut_list_model.h"
#include "model_tester.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

class ShortcutListModelTest : public QObject {
    Q_OBJECT
private slots:
    void rowsFollowTheLabels()
    {
        ShortcutListModel m;
        auto tester = attachModelTester(&m);
        QCOMPARE(m.rowCount(), 3);
        ModelSignals seen(&m);
        m.setLabels({"首页", "聊天"});
        QCOMPARE(seen.take(), QStringList{"reset"});
        QCOMPARE(m.rowCount(), 5);
        QCOMPARE(m.index(1).data(ShortcutListModel::KeysRole).toString(), QString("Ctrl+2"));
        QCOMPARE(m.index(1).data(ShortcutListModel::DescriptionRole).toString(), QString("切换到「聊天」"));
        QCOMPARE(m.rowOf("Esc"), 3);
        m.setLabels({"首页", "聊天"});
        QCOMPARE(seen.take(), QStringList{}); // the same labels: nothing
        const QHash<int, QByteArray> names = m.roleNames();
        QCOMPARE(names.value(ShortcutListModel::KeysRole), QByteArray("keys"));
        QCOMPARE(names.value(ListModelBase::KeyRole), QByteArray("key"));
    }
};

QVL_TEST_MAIN(ShortcutListModelTest)
#include "shortcut_list_model_test.moc"
