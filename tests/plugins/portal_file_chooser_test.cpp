// The file selector on Linux, against a desktop portal on a private session bus of its own: without a
// portal it answers "dialog_unavailable" at once and opens nothing; with one it asks the portal's
// FileChooser (title, several files or one, the filter) and answers with the files chosen there, nothing
// for a cancel, and "dialog_unavailable" when the portal shows no dialog.
#include "fake_messenger.h"
#include "file_selector_plugin.h"
#include "test_env.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <optional>

using qvl::test::FakeMessenger;

namespace {

// The well-known portal name and object path: the fake portal claims both, and request object
// paths are built under kPath.
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

struct Answer {
    bool ok = false;
    QVariant value;
    QString code;
};

// Sends one call on the file selector channel and spins the event loop until its callback fires;
// if waitFor returns first, the optional comes back empty.
std::optional<Answer> call(FakeMessenger &messenger, const QString &method, const QVariantMap &arguments)
{
    std::optional<Answer> answer;
    messenger.invoke(QStringLiteral("qvl/file_selector"), method, arguments,
                     [&](bool ok, const QVariant &v, const QString &c, const QString &) { answer = Answer{ok, v, c}; });
    qvl::test::waitFor([&] { return answer.has_value(); });
    return answer;
}

// The private bus: a dbus-daemon of its own, with no services to start on demand.
QProcess *startBus(QTemporaryDir &dir)
{
    // The config and the daemon's socket both live in the temporary directory, so they are removed
    // with it once main ends.
    QFile config(dir.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return nullptr;
    // The policy lets any connection own any name and send anywhere, which the fake portal needs
    // to claim kService; no service directory is given, so nothing is started on demand.
    const QString text = QStringLiteral("<busconfig>\n"
                                        "  <type>session</type>\n"
                                        "  <listen>unix:dir=%1</listen>\n"
                                        "  <policy context=\"default\">\n"
                                        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                        "    <allow eavesdrop=\"true\"/>\n"
                                        "    <allow own=\"*\"/>\n"
                                        "  </policy>\n"
                                        "</busconfig>\n");
    config.write(text.arg(dir.path()).toUtf8());
    config.close();
    // The caller owns the returned process; on any failure it is deleted here and nullptr is
    // returned.
    auto *bus = new QProcess;
    bus->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                               QStringLiteral("--print-address"), QStringLiteral("--nofork"),
                                               QStringLiteral("--nopidfile")});
    // With --print-address the daemon writes its address as its first stdout line; that line is
    // waited for, up to 10 seconds, before it is read.
    if (!bus->waitForStarted() || !bus->waitForReadyRead(10000)) {
        delete bus;
        return nullptr;
    }
    // This runs before any QGuiApplication or session bus connection exists, so
    // QDBusConnection::sessionBus() in the tests and in the file selector reaches this daemon.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->readLine().trimmed());
    return bus;
}

} // namespace

// The portal's FileChooser: records the request, answers with a request object and, a turn later, its
// Response signal.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
public:
    // The connection is kept so that the Response signal can be sent on it after OpenFile has
    // returned.
    explicit FakePortal(QDBusConnection bus) : _bus(bus) {}
    // Response code sent back: the rows use 0 for a choice, 1 for a cancel and 2 for no dialog
    // shown.
    uint response = 0;
    QStringList uris;
    QString title;
    QVariantMap options;
    QString filterSignature;
    int calls = 0;

public slots:
    // The first argument is the parent window handle, which is ignored; the trailing QDBusMessage
    // gives the caller's unique name.
    QDBusObjectPath OpenFile(const QString &, const QString &title, const QVariantMap &options, const QDBusMessage &message)
    {
        ++calls;
        this->title = title;
        this->options = options;
        // The filters option arrives still marshalled as a QDBusArgument, so its D-Bus signature
        // can be recorded for comparison.
        filterSignature = options.value(QStringLiteral("filters")).value<QDBusArgument>().currentSignature();
        // The request path comes from the caller's unique name and its handle_token: ":1.42"
        // becomes "1_42", giving kPath + "/request/1_42/<token>".
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') +
                             options.value(QStringLiteral("handle_token")).toString();
        // A zero timer defers the signal, so the method reply with the path is sent before
        // Response arrives.
        QTimer::singleShot(0, this, [this, path] {
            QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
            // Response carries the code and a map whose "uris" entry holds the chosen file URIs.
            signal << response << QVariantMap{{QStringLiteral("uris"), uris}};
            _bus.send(signal);
        });
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection _bus;
};

// The messenger and window are shared by every test function; each function installs the file
// selector again.
class PortalFileChooserTest : public QObject {
    Q_OBJECT
    // The channel outlives the window, whose children the file selectors are, as in the product.
    FakeMessenger messenger;
    QQuickWindow window;

    // Qt's own dialog would be a child of the window named qvl_file_dialog; its absence shows that
    // no in-window dialog was opened.
    bool quickDialogOpened() const { return window.findChild<QObject *>(QStringLiteral("qvl_file_dialog")) != nullptr; }

private slots:
    void initTestCase()
    {
        // If this fails, the private daemon started in main is not reachable.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "the private session bus is not up");
        window.resize(600, 400);
        window.show();
    }

    // No portal on the bus: no dialog of Qt's own either, and the module is told at once.
    void withoutAPortalNoDialogOpens()
    {
        // Qt Test runs the slots in declaration order, so this one runs before any portal is
        // registered.
        qvl::serveFileSelector(&messenger, &window);
        for (const QString &method : {QStringLiteral("openFile"), QStringLiteral("openFiles")}) {
            const auto answer = call(messenger, method, {{"title", "选择图片"}, {"type", "image"}});
            QVERIFY(answer.has_value());
            QVERIFY(!answer->ok);
            QCOMPARE(answer->code, QStringLiteral("dialog_unavailable"));
            QVERIFY(!quickDialogOpened());
        }
    }

    // With a portal: its dialog is asked for, and its answer is the channel's.
    void thePortalsChoiceIsTheAnswer_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<uint>("response");
        QTest::addColumn<QStringList>("uris");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("expected");
        // The first URI is percent-encoded and the expected path is decoded, so the answer has to
        // convert URIs into local paths.
        const QStringList two{"file:///tmp/%E5%9B%BE/a.png", "file:///tmp/b.jpg"};
        QTest::newRow("several chosen") << "openFiles" << 0u << two << true << QVariant(QStringList{"/tmp/图/a.png", "/tmp/b.jpg"});
        QTest::newRow("one chosen") << "openFile" << 0u << QStringList{"file:///tmp/b.jpg"} << true << QVariant(QString("/tmp/b.jpg"));
        QTest::newRow("several cancelled") << "openFiles" << 1u << QStringList() << true << QVariant(QStringList());
        // A cancelled single choice expects no value at all, while a cancelled openFiles expects
        // an empty list.
        QTest::newRow("one cancelled") << "openFile" << 1u << QStringList() << true << QVariant();
        QTest::newRow("no dialog shown") << "openFiles" << 2u << QStringList() << false << QVariant();
    }
    void thePortalsChoiceIsTheAnswer()
    {
        QFETCH(QString, method);
        QFETCH(uint, response);
        QFETCH(QStringList, uris);
        QFETCH(bool, ok);
        QFETCH(QVariant, expected);
        // The portal gets a second named connection to the same bus, so it owns kService under a
        // unique name different from the selector's session connection.
        QDBusConnection portalBus = QDBusConnection::connectToBus(QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                                                                  QStringLiteral("portal"));
        QVERIFY(portalBus.isConnected());
        FakePortal portal(portalBus);
        portal.response = response;
        portal.uris = uris;
        QVERIFY(portalBus.registerObject(kPath, &portal, QDBusConnection::ExportAllSlots));
        QVERIFY(portalBus.registerService(kService));
        // The selector must see the name through its own connection before it is called; otherwise
        // it could answer as if no portal existed.
        QVERIFY(qvl::test::waitFor([] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value(); }));

        qvl::serveFileSelector(&messenger, &window);
        const auto answer = call(messenger, method, {{"title", "选择图片"}, {"type", "image"}});
        QVERIFY(answer.has_value());
        QCOMPARE(portal.calls, 1);
        QCOMPARE(portal.title, QStringLiteral("选择图片"));
        QCOMPARE(portal.options.value("multiple").toBool(), method == "openFiles");
        QCOMPARE(portal.filterSignature, QStringLiteral("a(sa(us))"));
        QVERIFY(!quickDialogOpened());
        QCOMPARE(answer->ok, ok);
        if (ok) {
            // A null and an invalid QVariant both count as "nothing".
            QCOMPARE(answer->value.isNull() || !answer->value.isValid(), !expected.isValid());
            if (expected.isValid())
                QCOMPARE(answer->value, expected);
        } else {
            QCOMPARE(answer->code, QStringLiteral("dialog_unavailable"));
        }

        // Teardown removes the portal so the next row starts clean, then waits until the session
        // connection no longer sees the name.
        portalBus.unregisterService(kService);
        portalBus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        QVERIFY(qvl::test::waitFor([] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value(); }));
    }
};

// The bus is started before QGuiApplication so the environment variable is set when Qt first
// connects to the session bus.
int main(int argc, char **argv)
{
    qvl::test::TestEnv::prepareProcess();
    // busDir is declared before bus, so the daemon's process object is destroyed before the
    // directory holding its socket.
    QTemporaryDir busDir;
    std::unique_ptr<QProcess> bus(startBus(busDir));
    if (!bus) {
        std::fprintf(stderr, "cannot start a private dbus-daemon\n");
        return 1;
    }
    int result = 0;
    {
        QGuiApplication app(argc, argv);
        PortalFileChooserTest tc;
        result = QTest::qExec(&tc, argc, argv);
    }
    // The daemon is stopped and waited for so it does not outlive the test run.
    bus->terminate();
    bus->waitForFinished();
    return result;
}

#include "portal_file_chooser_test.moc"
