// Protects the keyboard rules: Ctrl with a digit (main row and keypad), Ctrl+F, Enter to send, and the
// help list of the settings tab.
#include "core/desktop_shortcuts.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

Q_DECLARE_METATYPE(std::optional<int>)

namespace {
// Flattens each hint into "keys | description" so a whole help list compares in one QCOMPARE with
// readable differences.
QStringList rowsOf(const QList<ShortcutHint> &hints)
{
    QStringList out;
    for (const ShortcutHint &h : hints)
        out << h.keys + " | " + h.description;
    return out;
}
// The three rows that help() appends after the tab rows, present even when there are no labels.
const QStringList kFixedRows{"Enter | 发送消息 / 提交评论（Shift+Enter 换行）", "Esc | 关闭当前弹窗",
                             "右键会话 | 置顶 / 免打扰 / 标记已读 / 删除"};
} // namespace

class DesktopShortcutsTest : public QObject {
    Q_OBJECT

private slots:
    // Each digit 1 to 9, from the main row or the keypad, maps to tab index digit - 1. For
    // example, 3 gives Key_0 + 3 and index 2. Digit 0, shifted symbols, letters, F keys and keypad
    // Enter map to no tab.
    void tabIndexFor_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<int>("index"); // -1: none
        for (int d = 1; d <= 9; ++d) {
            // Qt's key codes for 1 to 9 follow Key_0 consecutively, so Key_0 + d is the code of
            // digit d.
            QTest::addRow("digit %d", d) << int(Qt::Key_0 + d) << false << d - 1;
            QTest::addRow("keypad %d", d) << int(Qt::Key_0 + d) << true << d - 1;
        }
        QTest::newRow("digit 0") << int(Qt::Key_0) << false << -1;
        QTest::newRow("keypad 0") << int(Qt::Key_0) << true << -1;
        QTest::newRow("Shift+1 gives !") << int(Qt::Key_Exclam) << false << -1;
        QTest::newRow("letter") << int(Qt::Key_F) << false << -1;
        QTest::newRow("F1") << int(Qt::Key_F1) << false << -1;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true << -1;
    }
    void tabIndexFor()
    {
        QFETCH(int, key);
        QFETCH(bool, keypad);
        QFETCH(int, index);
        const std::optional<int> got = DesktopShortcuts::tabIndexFor(key, keypad);
        // -1 stands for no tab, and the next line checks that presence agrees with it.
        QCOMPARE(got.value_or(-1), index);
        QCOMPARE(got.has_value(), index >= 0);
    }

    // Only F with Ctrl opens search, so neither F alone, another letter nor Ctrl with F1 counts.
    void isSearchKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("search");
        QTest::newRow("Ctrl+F") << int(Qt::Key_F) << true << true;
        QTest::newRow("F alone") << int(Qt::Key_F) << false << false;
        QTest::newRow("Ctrl+G") << int(Qt::Key_G) << true << false;
        QTest::newRow("Ctrl+F1") << int(Qt::Key_F1) << true << false;
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << true << false;
    }
    void isSearchKey()
    {
        QFETCH(int, key);
        QFETCH(bool, ctrl);
        QFETCH(bool, search);
        QCOMPARE(DesktopShortcuts::isSearchKey(key, ctrl), search);
    }

    // Return and keypad Enter both send, and Shift turns either one into a line break instead.
    void isSendKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("send");
        QTest::newRow("Enter") << int(Qt::Key_Return) << false << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << false << true;
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << true << false;
        QTest::newRow("Shift+keypad Enter") << int(Qt::Key_Enter) << true << false;
        QTest::newRow("blank") << int(Qt::Key_Space) << false << false;
        QTest::newRow("letter") << int(Qt::Key_A) << false << false;
    }
    void isSendKey()
    {
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(bool, send);
        QCOMPARE(DesktopShortcuts::isSendKey(key, shift), send);
    }

    // help() gives one "Ctrl+n" row per label, numbered from 1, then the fixed rows. Only nine
    // labels can get a row, since digit 0 maps to no tab.
    void help_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("no labels") << QStringList() << kFixedRows;
        QTest::newRow("the shell's six")
            << QStringList{"首页", "聊天", "通讯录", "我的", "通知", "设置"}
            << QStringList{"Ctrl+1 | 切换到「首页」", "Ctrl+2 | 切换到「聊天」", "Ctrl+3 | 切换到「通讯录」",
                           "Ctrl+4 | 切换到「我的」", "Ctrl+5 | 切换到「通知」", "Ctrl+6 | 切换到「设置」"} +
                   kFixedRows;
        // The tenth label is in the input but gets no row, so nine holds one row fewer than ten.
        QStringList ten, nine;
        for (int i = 1; i <= 10; ++i) {
            ten << QString("标签%1").arg(i);
            if (i <= 9)
                nine << QString("Ctrl+%1 | 切换到「标签%1」").arg(i);
        }
        QTest::newRow("ten labels, nine rows") << ten << nine + kFixedRows;
    }
    void help()
    {
        QFETCH(QStringList, labels);
        QFETCH(QStringList, rows);
        QCOMPARE(rowsOf(DesktopShortcuts::help(labels)), rows);
    }
};

QVL_TEST_MAIN(DesktopShortcutsTest)
#include "desktop_shortcuts_test.moc"
