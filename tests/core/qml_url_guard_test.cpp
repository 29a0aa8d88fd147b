// Protects the guard below the views: the QML engine loads resources, the module's own images, Qt's
// modules and web addresses, and refuses a local file, a share, an inline blob or code from the network with
// a log line; a picture the user picked, and only it, may be shown.
#include "core/qml_url_guard.h"
#include "hostile_text.h"
#include "shared/utils/log.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

using Type = QQmlAbstractUrlInterceptor::DataType;
Q_DECLARE_METATYPE(QQmlAbstractUrlInterceptor::DataType)

namespace {
// The rows below build Qt's module addresses under this folder, and decisions passes it as the
// only module folder; the "QML beside Qt's folder" row shows that a path which merely begins with
// "/opt/qt/qml" without the slash must not count as inside it.
const QString kQtModules = QStringLiteral("/opt/qt/qml/");
}

class QmlUrlGuardTest : public QObject {
    Q_OBJECT

private slots:
    // Each row is an address, the kind of load the engine would ask for, and the expected verdict.
    // The kind matters as much as the address: a file under Qt's folder passes as QmlFile or
    // QmldirFile but not as UrlString, and a script passes from qrc but not from https.
    void decisions_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<Type>("type");
        QTest::addColumn<bool>("allowed");
        const Type image = QQmlAbstractUrlInterceptor::UrlString;
        const Type qml = QQmlAbstractUrlInterceptor::QmlFile;
        // An empty address is expected to pass, so an unset image source never produces a refusal.
        QTest::newRow("nothing") << "" << image << true;
        QTest::newRow("a view of the module") << "qrc:/qt/qml/Quorvel/app/QvlPcApp.qml" << qml << true;
        QTest::newRow("the module's font") << "qrc:/qt/qml/Quorvel/assets/fonts/MaterialIcons-Regular.ttf" << image << true;
        QTest::newRow("the module's images") << "image://assets/images/logo.png" << image << true;
        // Only named image providers pass: this percent-encoded letter avatar is expected to load,
        // while the provider "other" in the next row is refused.
        QTest::newRow("a letter avatar") << "image://letter/round/%231C3148/%23FFFFFF/Noto%20Sans/%E6%9E%97" << image << true;
        QTest::newRow("another image provider") << "image://other/a.png" << image << false;
        QTest::newRow("https picture") << "https://cdn.example.com/a.png" << image << true;
        // The scheme is matched without regard to case, and a bare IP address with a port counts
        // as a host.
        QTest::newRow("http picture, capitals") << "HTTP://10.0.0.2:8080/a.jpg" << image << true;
        // An accepted scheme is not enough: with an empty host the address is really a local path
        // and is refused.
        QTest::newRow("http without a host") << "http:///etc/passwd" << image << false;
        QTest::newRow("local file") << "file:///tmp/secret.png" << image << false;
        QTest::newRow("local file with localhost") << "file://localhost/etc/passwd" << image << false;
        QTest::newRow("share") << "file://server/share/a.png" << image << false;
        // QUrl::fromLocalFile turns a double-slash path into a file address whose host is
        // "server", so this row expects the same refusal as the share row above it.
        QTest::newRow("share as a local path") << QUrl::fromLocalFile("//server/share/a.png").toString() << image << false;
        QTest::newRow("inline blob") << "data:image/png;base64,iVBORw0KGgo=" << image << false;
        QTest::newRow("ftp") << "ftp://example.com/a.png" << image << false;
        QTest::newRow("script scheme") << "javascript:alert(1)" << image << false;
        QTest::newRow("no scheme") << "secret.png" << image << false;
        QTest::newRow("Qt's own control") << "file:///opt/qt/qml/QtQuick/Controls/Basic/Button.qml" << qml << true;
        QTest::newRow("Qt's qmldir") << "file:///opt/qt/qml/QtQuick/qmldir" << QQmlAbstractUrlInterceptor::QmldirFile << true;
        QTest::newRow("a file in Qt's folder as a picture") << "file:///opt/qt/qml/QtQuick/a.png" << image << false;
        // The raw text begins with Qt's folder, but ".." leads out of it; the row expects refusal,
        // so a textual prefix match alone must not decide.
        QTest::newRow("QML out of Qt's folder") << "file:///opt/qt/qml/../../../tmp/evil.qml" << qml << false;
        QTest::newRow("QML beside Qt's folder") << "file:///opt/qt/qmlx/evil.qml" << qml << false;
        QTest::newRow("local QML") << "file:///tmp/evil.qml" << qml << false;
        // A share whose path looks like Qt's folder is still a share and is refused.
        QTest::newRow("QML from a share") << "file://server/opt/qt/qml/evil.qml" << qml << false;
        QTest::newRow("QML from the web") << "https://example.com/evil.qml" << qml << false;
        QTest::newRow("script from the web") << "https://example.com/evil.js" << QQmlAbstractUrlInterceptor::JavaScriptFile << false;
        QTest::newRow("a resource script") << "qrc:/qt/qml/Quorvel/app/a.js" << QQmlAbstractUrlInterceptor::JavaScriptFile << true;
    }
    // The guard's decision is checked directly through allows, with no engine involved; kQtModules
    // is the only module folder passed.
    void decisions()
    {
        QFETCH(QString, address);
        QFETCH(Type, type);
        QFETCH(bool, allowed);
        QCOMPARE(QmlUrlGuard::allows(QUrl(address), type, {kQtModules}), allowed);
    }

    // Exactly the picked file: not the folder it lies in, not its neighbour.
    void aPickedPictureAndNothingBeside()
    {
        // An empty folder list is passed throughout this test, so only allowPickedFile can make a
        // local file pass.
        QTemporaryDir dir;
        const QString picked = dir.filePath("picked.png");
        const QUrl pickedUrl = QUrl::fromLocalFile(picked);
        const QUrl neighbour = QUrl::fromLocalFile(dir.filePath("other.png"));
        // Before the file is picked it is refused like any other local file, which shows that the
        // later pass comes from allowPickedFile.
        QVERIFY(!QmlUrlGuard::allows(pickedUrl, QQmlAbstractUrlInterceptor::UrlString, {}));
        QmlUrlGuard::allowPickedFile(picked);
        QVERIFY(QmlUrlGuard::allows(pickedUrl, QQmlAbstractUrlInterceptor::UrlString, {}));
        // The same file reached through "/./" still passes, so the picked path is compared in its
        // cleaned form.
        QVERIFY(QmlUrlGuard::allows(QUrl::fromLocalFile(dir.path() + "/./picked.png"), QQmlAbstractUrlInterceptor::UrlString, {}));
        QVERIFY(!QmlUrlGuard::allows(neighbour, QQmlAbstractUrlInterceptor::UrlString, {}));
        QVERIFY(!QmlUrlGuard::allows(QUrl::fromLocalFile(dir.path()), QQmlAbstractUrlInterceptor::UrlString, {}));
        // A picture is not code.
        QVERIFY(!QmlUrlGuard::allows(pickedUrl, QQmlAbstractUrlInterceptor::QmlFile, {}));
    }

    // On an engine: a view that binds a local, share or inline address, or loads local QML, gets nothing,
    // and each refusal is a log line; the module's own images and Qt's controls still load.
    void anEngineWithTheGuardLoadsNoLocalFile()
    {
        QTemporaryDir dir;
        // HostileText supplies the local, share and inline addresses bound below and reports
        // through secretOpened whether its file was read.
        HostileText hostile(dir.path());
        QFile evil(dir.filePath("evil.qml"));
        QVERIFY(evil.open(QIODevice::WriteOnly));
        evil.write("import QtQuick\nItem { objectName: \"evil\" }\n");
        evil.close();
        QQmlEngine engine;
        QmlUrlGuard::install(&engine);
        // Installing twice must still leave exactly one interceptor on the engine.
        QmlUrlGuard::install(&engine);
        QCOMPARE(engine.urlInterceptors().size(), 1);

        // The capture starts before the component is created, so refusals logged while the view
        // loads are counted.
        LogCapture log;
        QQmlComponent component(&engine);
        const QString view = QStringLiteral(
                                 "import QtQuick\n"
                                 "import QtQuick.Controls.Basic\n"
                                 "Item {\n"
                                 "  Image { objectName: 'local'; source: '%1' }\n"
                                 "  Image { objectName: 'share'; source: '%2' }\n"
                                 "  Image { objectName: 'blob'; source: '%3' }\n"
                                 "  Loader { objectName: 'code'; source: '%4' }\n"
                                 "  Button { objectName: 'control'; text: 'x' }\n"
                                 "}\n")
                                 .arg(hostile.fileUrl, hostile.shareUrl, hostile.dataUrl,
                                      QUrl::fromLocalFile(evil.fileName()).toString());
        component.setData(view.toUtf8(), QUrl("qrc:/guard_test/View.qml"));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        // Images and the Loader load asynchronously, hence QTRY. At least four refusals are
        // expected, one for each of the three images and one for the Loader's QML.
        QTRY_VERIFY2(log.count("[QmlUrlGuard] 已拒绝加载地址: ") >= 4, qPrintable(log.lines().join('\n')));
        for (const char *name : {"local", "share", "blob"}) {
            auto *image = root->findChild<QQuickItem *>(name);
            QVERIFY(image);
            QVERIFY2(image->property("status").toInt() != 1, name); // not Image.Ready
        }
        // No object named "evil" exists, so the local QML was never instantiated.
        QVERIFY(!root->findChild<QObject *>("evil"));
        QCOMPARE(root->findChild<QQuickItem *>("code")->property("item").value<QObject *>(), nullptr);
        QVERIFY(root->findChild<QQuickItem *>("control"));
        // The hostile file was never opened, so the refusal happened before any read.
        QVERIFY(!hostile.secretOpened());
        // A share address is logged in full.
        QVERIFY(log.contains("已拒绝加载地址: file://server/share/a.png"));
        // An inline blob is cut in the log.
        QVERIFY(log.contains("已拒绝加载地址: data:image/png;base64,"));
    }
};

QVL_TEST_MAIN(QmlUrlGuardTest)
#include "qml_url_guard_test.moc"
