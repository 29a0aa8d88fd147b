// Protects the QR sign-in end to end over loopback: the code shown and readable, WAITING -> SCANNED ->
// CONFIRMED, the token and user stored, the socket authenticated, the shell shown and the generation grown;
// the panels of the other outcomes, renewing, the countdown, and answers of an earlier attempt dropped.
#include "backend_fake.h"
#include "core/app_env.h"
#include "core/navigator.h"
#include "shared/services/registry.h"
#include "core/session_bootstrap.h"
#include "features/auth/qr_login_controller.h"
#include "module_harness.h"
#include "shared/services/storage_service.h"
#include "shared/utils/clock.h"
#include "shared/utils/field_limits.h"
#include "shared/utils/log.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTest>
#include <ZXing/ReadBarcode.h>

using namespace qvl;
using namespace qvl::test;

class QrLoginTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<ModuleHarness> h;
    QStringList statuses; // what the status route answers, one per poll (the last repeats)
    QString token = "tok-new";

    QrLoginController *qr() { return Registry::find<QrLoginController>(); }

    void serveStatuses()
    {
        fake->route("GET", "/app/qrLogin/status", [this](const RecordedRequest &) {
            const QString s = statuses.size() > 1 ? statuses.takeFirst() : statuses.value(0, "WAITING");
            FakeJson data{{"status", s.toStdString()}};
            if (s == "CONFIRMED")
                data["token"] = token.toStdString();
            return FakeReply::ok(data);
        });
    }

    bool startOnLogin()
    {
        h = std::make_unique<ModuleHarness>(*env);
        h->baseUrl = fake->baseUrl();
        h->wsUrl = fake->wsUrl();
        return h->start() && waitFor([&] { return qr() != nullptr; });
    }

    // Advances virtual time by one poll interval and waits for the request it causes to be answered.
    bool poll()
    {
        const int before = fake->requestsTo("/app/qrLogin/status").size();
        // A tick that finds the previous check still in flight does nothing: the next one polls.
        bool sent = false;
        for (int i = 0; i < 8 && !sent; ++i) {
            clock->advance(2000);
            sent = waitFor([&] { return fake->requestsTo("/app/qrLogin/status").size() > before; }, 3000);
        }
        if (!sent)
            return false;
        QTest::qWait(150); // the answer is read
        return true;
    }

    static QString decode(const QImage &image)
    {
        const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
        ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              int(gray.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        const auto r = ZXing::ReadBarcode(view, hints);
        return r.isValid() ? QString::fromStdWString(r.text()) : QString();
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        clock = std::make_unique<ManualClock>();
        Clock::install(clock.get());
        fake->route("POST", "/app/qrLogin/create", FakeReply::ok({{"qrId", "q-1"}}));
        fake->route("GET", "/app/user/getInfo",
                    FakeReply::ok({{"userId", 42}, {"userName", "小明"}, {"avatar", "https://img.example/a.png"}}));
        statuses = {"WAITING"};
        token = "tok-new";
        serveStatuses();
    }
    void cleanup()
    {
        h.reset();
        Clock::install(nullptr);
        clock.reset();
        fake.reset();
        env.reset();
    }

    // The sign-in page, its code and its panels draw with one face of the text font: the bold texts take
    // the regular face emboldened, so the bold face (a file of several MB) is not opened. First in the
    // class: a face once opened stays mapped for the process, and later cases show the shell.
    void theSignInPageOpensOneFaceOfTheTextFont()
    {
        if (!QFontDatabase::styles("Noto Sans CJK SC").contains("Bold"))
            QSKIP("no bold face of Noto Sans CJK SC installed");
        auto mapped = [](const char *face) {
            QFile maps("/proc/self/maps");
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(face);
        };
        token.clear();
        statuses = {"WAITING", "EXPIRED"};
        QVERIFY(startOnLogin());
        QVERIFY(h->showAndWaitForFrame());
        QVERIFY(waitFor([&] { return qr()->statusName() == "WAITING" && h->find("qrCode") && h->find("qrCode")->isVisible(); }));
        h->window->grabWindow();
        QVERIFY(mapped("NotoSansCJK-Regular"));
        QVERIFY(!mapped("NotoSansCJK-Bold"));
        // The panel of an expired code, with its bold title: the check at once has answered WAITING, the
        // next one EXPIRED.
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/qrLogin/status").size() == 1; }));
        QTest::qWait(100);
        QVERIFY(poll());
        QVERIFY(waitFor([&] { return h->find("qrPanelTitle") && h->find("qrPanelTitle")->isVisible(); }));
        h->window->grabWindow();
        QVERIFY(!mapped("NotoSansCJK-Bold"));
    }

    // The code is asked for once the page is on screen (a window never drawn gets it a moment later).
    void theFirstCodeWaitsForThePageToBeOnScreen()
    {
        QVERIFY(startOnLogin());
        QCOMPARE(qr()->statusName(), QString("LOADING"));
        QTest::qWait(300);
        QCOMPARE(fake->requestsTo("/app/qrLogin/create").size(), 0);
        QVERIFY(h->showAndWaitForFrame());
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/qrLogin/create").size() == 1; }));
        QVERIFY(waitFor([&] { return qr()->statusName() == "WAITING"; }));
    }

    void signsInByScanAndConfirm()
    {
        statuses = {"WAITING", "SCANNED", "CONFIRMED"};
        QVERIFY(startOnLogin());
        QVERIFY(QrLoginController::qrLoginInProgress());
        QVERIFY(waitFor([&] { return qr()->statusName() == "WAITING"; }));
        QCOMPARE(qr()->qrContent(), QString("qvl://login?qrId=q-1"));
        QCOMPARE(qr()->remainText(), QString("5:00"));
        // The code on screen reads back as the payload.
        QVERIFY(h->showAndWaitForFrame());
        QQuickItem *code = h->find("qrCode");
        QVERIFY(code);
        QString decoded;
        QVERIFY(waitFor([&] {
            const QImage frame = h->window->grabWindow();
            const QPointF tl = code->mapToScene(QPointF(-12, -12));
            decoded = decode(frame.copy(QRect(tl.toPoint(), QSize(int(code->width()) + 24, int(code->height()) + 24))));
            return !decoded.isEmpty();
        }));
        QCOMPARE(decoded, QString("qvl://login?qrId=q-1"));
        QCOMPARE(fake->requestsTo("/app/qrLogin/status").value(0).query, QString("qrId=q-1"));

        const int generation = SessionEvents::instance().generation();
        QVERIFY(poll());
        QVERIFY(waitFor([&] { return qr()->statusName() == "SCANNED"; }));
        QCOMPARE(h->find("qrPanelTitle")->property("text").toString(), QString("已扫码"));
        clock->advance(2000);
        QVERIFY(waitFor([&] { return Navigator::instance().route() == "/"; }));
        QVERIFY(waitFor([&] { return h->find("appShell") != nullptr; }));
        QVERIFY(waitFor([] { return !Registry::isRegistered<QrLoginController>(); })); // gone with the route
        QTest::qWait(100);
        // The sign-in page went before its controllers: no view read a deleted one.
        QVERIFY2(!QFile::exists(env->supportDir() + "/errors.log"), qPrintable([&] {
            QFile f(env->supportDir() + "/errors.log");
            f.open(QIODevice::ReadOnly);
            return QString::fromUtf8(f.readAll());
        }()));
        QVERIFY(!QrLoginController::qrLoginInProgress());
        StorageService &s = StorageService::to();
        QCOMPARE(s.token(), std::optional<QString>("tok-new"));
        QCOMPARE(s.userId(), std::optional<qint64>(42));
        QCOMPARE(s.userNickName(), std::optional<QString>("小明"));
        QVERIFY(waitFor([&] { return !fake->frameTexts().isEmpty(); }));
        QCOMPARE(fake->frameTexts().first(), QString(R"({"type":"AUTH","data":{"token":"tok-new"}})"));
        QVERIFY(waitFor([&] { return SessionEvents::instance().generation() == generation + 1; }));
        QCOMPARE(s.chatCacheOwner(), std::optional<QString>("42"));
    }

    void outcomesShowTheirPanels_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("error");
        // What asks for a new code: the panel's button, or the line below the box.
        QTest::addColumn<QString>("renewBy");
        QTest::addColumn<QString>("answeredToken");
        QTest::newRow("rejected") << "REJECTED" << "REJECTED" << "已取消登录" << "" << "qrPanelButton" << "";
        QTest::newRow("expired") << "EXPIRED" << "EXPIRED" << "二维码已过期" << "" << "qrRefreshLine" << "";
        QTest::newRow("confirmed without token") << "CONFIRMED" << "EXPIRED" << "二维码已过期" << "登录凭证获取失败，请重新扫码"
                                                 << "qrPanelButton" << "";
        // A token no header could sensibly carry is refused, with a line in the log, and stored nowhere.
        QTest::newRow("confirmed with a 10 MB token") << "CONFIRMED" << "EXPIRED" << "二维码已过期" << "登录凭证获取失败，请重新扫码"
                                                      << "qrPanelButton" << QString(10 * 1000 * 1000, 't');
        QTest::newRow("unknown word") << "PENDING" << "WAITING" << "" << "" << "" << "";
    }
    void outcomesShowTheirPanels()
    {
        QFETCH(QString, answer);
        QFETCH(QString, status);
        QFETCH(QString, panel);
        QFETCH(QString, error);
        QFETCH(QString, renewBy);
        QFETCH(QString, answeredToken);
        LogCapture log;
        token = answeredToken;
        statuses = {"WAITING", answer};
        QVERIFY(startOnLogin());
        QVERIFY(waitFor([&] { return qr()->statusName() == "WAITING"; }));
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/qrLogin/status").size() == 1; })); // the check at once
        QTest::qWait(100);
        QVERIFY(poll());
        QVERIFY(waitFor([&] { return qr()->statusName() == status; }));
        QCOMPARE(qr()->errorText(), error);
        if (answeredToken.size() > FieldLimits::kToken) {
            QVERIFY(log.contains(FieldLimits::refusalLine(u"QrLogin", u"token", answeredToken.size(), FieldLimits::kToken)));
            QVERIFY(!StorageService::to().token().value_or(QString()).startsWith("ttt"));
        }
        if (!panel.isEmpty()) {
            QVERIFY(waitFor([&] { return h->find("qrPanelTitle")->property("text").toString() == panel; }));
            QVERIFY(!QrLoginController::qrLoginInProgress());
            // The attempt ended: time passes without polls.
            const int polls = fake->requestsTo("/app/qrLogin/status").size();
            clock->advance(10000);
            QTest::qWait(100);
            QCOMPARE(fake->requestsTo("/app/qrLogin/status").size(), polls);
            // Refreshing starts a new attempt with a new session.
            statuses = {"WAITING"};
            QVERIFY(waitFor([&] { return h->find(renewBy) && h->find(renewBy)->isVisible(); }));
            QMetaObject::invokeMethod(h->find(renewBy), "clicked");
            QVERIFY(waitFor([&] { return fake->requestsTo("/app/qrLogin/create").size() == 2; }));
            QVERIFY(waitFor([&] { return !h->find("qrPanelTitle") && !h->find("qrRefreshLine"); }));
            QVERIFY(waitFor([&] { return qr()->statusName() == "WAITING"; }));
            QVERIFY(QrLoginController::qrLoginInProgress());
            QCOMPARE(qr()->errorText(), QString());
        } else {
            QCOMPARE(qr()->diagnostic(), QString("未知状态: PENDING"));
            QVERIFY(QrLoginController::qrLoginInProgress());
        }
    }

    void noSessionFails()
    {
        fake->route("POST", "/app/qrLogin/create", FakeReply::json(FakeJson{{"code", 500}, {"msg", "busy"}}, 500));
        QVERIFY(startOnLogin());
        QVERIFY(waitFor([&] { return qr()->statusName() == "FAILED"; }));
        QCOMPARE(qr()->errorText(), QString("无法获取二维码，请检查网络后重试"));
        QCOMPARE(h->find("qrPanelTitle")->property("text").toString(), QString("二维码获取失败"));
        QVERIFY(!QrLoginController::qrLoginInProgress());
    }

    void countdownExpiresTheCode_data()
    {
        QTest::addColumn<QString>("expireSeconds");
        QTest::addColumn<QStringList>("shown"); // the remaining time before each tick, while the code is valid
        QTest::newRow("three seconds") << "3" << QStringList({"0:03", "0:02", "0:01"});
        QTest::newRow("none: expired at the first tick") << "0" << QStringList({""});
    }
    void countdownExpiresTheCode()
    {
        QFETCH(QString, expireSeconds);
        QFETCH(QStringList, shown);
        fake->route("POST", "/app/qrLogin/create", FakeReply::ok({{"qrId", "q-2"}, {"expireSeconds", expireSeconds.toStdString()}}));
        QVERIFY(startOnLogin());
        QVERIFY(waitFor([&] { return qr()->statusName() == "WAITING"; }));
        for (const QString &remain : shown) {
            QCOMPARE(qr()->statusName(), QString("WAITING"));
            QCOMPARE(qr()->remainText(), remain);
            clock->advance(1000);
        }
        QCOMPARE(qr()->statusName(), QString("EXPIRED"));
        QCOMPARE(qr()->remainText(), QString());
        QVERIFY(!QrLoginController::qrLoginInProgress());
        QVERIFY(waitFor([&] { return h->find("qrPanelTitle") != nullptr; }));
        QCOMPARE(h->find("qrPanelTitle")->property("text").toString(), QString("二维码已过期"));
    }

    // Once scanned, a later WAITING from the backend does not bring the plain code back.
    void aScannedCodeStaysScanned()
    {
        statuses = {"WAITING", "SCANNED", "WAITING"};
        QVERIFY(startOnLogin());
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/qrLogin/status").size() == 1; }));
        QTest::qWait(100);
        QVERIFY(poll());
        QVERIFY(waitFor([&] { return qr()->statusName() == "SCANNED"; }));
        QVERIFY(poll());
        QVERIFY(poll()); // WAITING, and WAITING again
        QCOMPARE(qr()->statusName(), QString("SCANNED"));
        QCOMPARE(h->find("qrPanelTitle")->property("text").toString(), QString("已扫码"));
        QQuickItem *code = h->find("qrCode");
        QVERIFY(code && code->parentItem()->isVisible());
        QCOMPARE(code->parentItem()->opacity(), 0.25);
        QCOMPARE(qr()->remainText().isEmpty(), false); // the countdown goes on
    }

    // A confirmation whose follow-up fails leaves the page with the error and a way to start again.
    void aFailedFollowUpAfterConfirmationShowsTheError()
    {
        statuses = {"WAITING", "CONFIRMED"};
        QVERIFY(startOnLogin());
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/qrLogin/status").size() == 1; }));
        QTest::qWait(100);
        QCOMPARE(qr()->statusName(), QString("WAITING"));
        Registry::remove<StorageService>(); // storing the token now fails
        QVERIFY(poll());
        QVERIFY(waitFor([&] { return qr()->statusName() == "FAILED"; }));
        QVERIFY2(qr()->errorText().startsWith("登录后初始化失败："), qPrintable(qr()->errorText()));
        QVERIFY(qr()->errorText().size() > QString("登录后初始化失败：").size());
        QCOMPARE(qr()->diagnostic(), QString("status=CONFIRMED, token 长度=7 → 收尾异常"));
        QVERIFY(!QrLoginController::qrLoginInProgress());
        QCOMPARE(Navigator::instance().route(), QString("/login"));
        QCOMPARE(h->find("qrPanelTitle")->property("text").toString(), QString("二维码获取失败"));
        QVERIFY(h->find("qrDiagnostic")->isVisible());
        // Nothing more is polled; refreshing starts again and keeps the old diagnostic for the next error.
        const int polls = fake->requestsTo("/app/qrLogin/status").size();
        clock->advance(6000);
        QTest::qWait(100);
        QCOMPARE(fake->requestsTo("/app/qrLogin/status").size(), polls);
        statuses = {"WAITING"};
        QMetaObject::invokeMethod(h->find("qrPanelButton"), "clicked");
        QVERIFY(waitFor([&] { return qr()->statusName() == "WAITING"; }));
        QCOMPARE(qr()->errorText(), QString());
        QCOMPARE(qr()->diagnostic(), QString("status=CONFIRMED, token 长度=7 → 收尾异常"));
        QVERIFY(waitFor([&] { return h->find("qrDiagnostic") == nullptr; })); // shown only with an error
    }

    void anAnswerOfAnEarlierAttemptIsDropped()
    {
        int calls = 0;
        fake->route("GET", "/app/qrLogin/status", [&](const RecordedRequest &) {
            FakeReply r = FakeReply::ok({{"status", ++calls == 1 ? "SCANNED" : "WAITING"}});
            if (calls == 1)
                r.delayMs = 400; // still in flight when the user renews
            return r;
        });
        QVERIFY(startOnLogin());
        QVERIFY(waitFor([&] { return calls == 1; }));
        qr()->renew();
        QVERIFY(waitFor([&] { return calls == 2 && qr()->statusName() == "WAITING"; }));
        QTest::qWait(600); // the late SCANNED arrives
        QCOMPARE(qr()->statusName(), QString("WAITING"));
    }

    void onlyDevelopmentBuildsOfferTheTextMessageForm_data()
    {
        QTest::addColumn<bool>("dev");
        QTest::newRow("production") << false;
        QTest::newRow("development") << true;
    }
    void onlyDevelopmentBuildsOfferTheTextMessageForm()
    {
        QFETCH(bool, dev);
        AppEnv::overrideForTests(dev ? EnvType::dev : EnvType::prod);
        QVERIFY(startOnLogin());
        QQuickItem *entry = h->find("devSmsEntry");
        AppEnv::clearOverride();
        QVERIFY(entry);
        QCOMPARE(entry->isVisible(), dev);
        QCOMPARE(h->find("devSmsOpen") != nullptr, dev);
        if (dev) {
            // Opened, for a person to look at.
            h->find("devSmsEntryBody")->setProperty("open", true);
            QVERIFY(h->showAndWaitForFrame());
            QVERIFY(waitFor([&] { return h->find("smsForm")->isVisible(); }));
            QTest::qWait(200);
            h->window->resize(1280, 1000);
            QTest::qWait(100);
            h->window->grabWindow().save(QCoreApplication::applicationDirPath() + "/../login_dev_form.png");
        }
    }

    void remainText_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("300") << 300 << "5:00";
        QTest::newRow("65") << 65 << "1:05";
        QTest::newRow("9") << 9 << "0:09";
        QTest::newRow("0") << 0 << "";
    }
    void remainText()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(QrLoginController::remainTextFor(seconds), text);
    }
};

QVL_TEST_MAIN(QrLoginTest)
#include "qr_login_test.moc"
