// Protects the texts of the QR sign-in's states: which state shows the code, the panel over it and the
// renew action, and the status line.
#include "features/auth/qr_login_display.h"

#include <QTest>

using namespace qvl;

class QrLoginDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void states_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("line");
        QTest::newRow("loading") << "LOADING" << true << "" << "" << "正在获取二维码…";
        QTest::newRow("waiting") << "WAITING" << true << "" << "" << "二维码 4:59 后失效";
        QTest::newRow("scanned") << "SCANNED" << true << "已扫码" << "" << "二维码 4:59 后失效";
        QTest::newRow("confirmed") << "CONFIRMED" << false << "登录成功" << "" << "正在进入主界面…";
        QTest::newRow("expired") << "EXPIRED" << false << "二维码已过期" << "刷新二维码" << "";
        QTest::newRow("rejected") << "REJECTED" << false << "已取消登录" << "重新获取" << "";
        QTest::newRow("failed") << "FAILED" << false << "二维码获取失败" << "重新获取" << "";
        QTest::newRow("unknown") << "NEW_STATE" << false << "" << "" << "";
    }
    void states()
    {
        QFETCH(QString, name);
        QFETCH(bool, code);
        QFETCH(QString, title);
        QFETCH(QString, action);
        QFETCH(QString, line);
        const std::optional<QrLoginController::Status> named = QrLoginController::statusFromName(name);
        if (!named) { // a state this client does not know shows nothing of its own
            QVERIFY(title.isEmpty() && line.isEmpty() && !code);
            return;
        }
        QCOMPARE(QrLoginController::statusName(*named), name);
        const QrLoginController::Status status = *named;
        QCOMPARE(QrLoginDisplay::showsPanel(status), !title.isEmpty());
        QCOMPARE(QrLoginDisplay::showsCode(status), code);
        const QrPanelLook look = QrLoginDisplay::panelFor(status);
        QCOMPARE(look.title, title);
        QCOMPARE(look.action, action);
        QCOMPARE(QrLoginDisplay::renewable(status), !action.isEmpty()); // a renew button where one can renew
        QCOMPARE(look.icon.isEmpty(), title.isEmpty());
        QCOMPARE(QrLoginDisplay::statusLineFor(status, "4:59"), line);
    }
};

QTEST_APPLESS_MAIN(QrLoginDisplayTest)
#include "qr_login_display_test.moc"
