// The plug-ins that the module does not use: the unsupported ones answer every call with a clear error, and
// the file selector checks its arguments before it opens a file dialog and answers with what was chosen.
// The window control keeps a window the user closed closed.
#include "emoji_picker_plugin.h"
#include "fake_messenger.h"
#include "file_selector_plugin.h"
#include "permissions_plugin.h"
#include "share_plugin.h"
#include "test_env.h"
#include "window_control_plugin.h"
#include "window_fit.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <optional>

using qvl::test::FakeMessenger;

namespace {

struct Answer {
    bool ok = false;
    QVariant value;
    QString code;
    QString message;
};

// Calls the channel and waits for its one answer.
std::optional<Answer> call(FakeMessenger &messenger, const QString &channel, const QString &method,
                           const QVariant &arguments = {})
{
    std::optional<Answer> answer;
    messenger.invoke(channel, method, arguments, [&](bool ok, const QVariant &v, const QString &c, const QString &m) {
        answer = Answer{ok, v, c, m};
    });
    qvl::test::waitFor([&] { return answer.has_value(); });
    return answer;
}

} // namespace

class DesktopPluginsTest : public QObject {
    Q_OBJECT

private slots:
    // Every call on emoji picking, permissions and sharing gets "unsupported", whatever the method.
    void unsupportedChannelsRefuseEveryCall_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("method");
        using Serve = void (*)(qvl::ChannelMessenger *);
        QTest::addColumn<quintptr>("serve");
        const auto add = [](const char *name, const char *channel, const char *method, Serve serve) {
            QTest::newRow(name) << QString::fromLatin1(channel) << QString::fromLatin1(method) << quintptr(serve);
        };
        add("emoji pick", "qvl/emoji_picker", "pick", &qvl::serveEmojiPicker);
        add("emoji empty method", "qvl/emoji_picker", "", &qvl::serveEmojiPicker);
        add("permissions check", "qvl/permissions", "check", &qvl::servePermissions);
        add("permissions request", "qvl/permissions", "request", &qvl::servePermissions);
        add("share text", "qvl/share", "share", &qvl::serveShare);
        add("share files", "qvl/share", "shareFiles", &qvl::serveShare);
    }
    void unsupportedChannelsRefuseEveryCall()
    {
        QFETCH(QString, channel);
        QFETCH(QString, method);
        QFETCH(quintptr, serve);
        FakeMessenger messenger;
        reinterpret_cast<void (*)(qvl::ChannelMessenger *)>(serve)(&messenger);
        QVERIFY(messenger.hasHandler(channel));
        const auto answer = call(messenger, channel, method, QVariantMap{{QStringLiteral("text"), QStringLiteral("x")}});
        QVERIFY(answer.has_value());
        QVERIFY(!answer->ok);
        QCOMPARE(answer->code, QStringLiteral("unsupported"));
        QCOMPARE(answer->message, QStringLiteral("not supported on this platform"));
    }

    // The dialog's filters and folder from the call's arguments.
    void fileSelectionRequestFromArguments_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QUrl>("folder");
        QTest::newRow("nothing: every file") << QVariantMap{} << QStringList{} << QUrl();
        QTest::newRow("images") << QVariantMap{{"type", "image"}}
                                << QStringList{"图片 (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"} << QUrl();
        QTest::newRow("extensions, dots dropped, repeats once")
            << QVariantMap{{"extensions", QStringList{".PDF", "pdf", "txt"}}} << QStringList{"文件 (*.PDF *.txt)"}
            << QUrl();
        QTest::newRow("images and extensions")
            << QVariantMap{{"type", "image"}, {"extensions", QVariantList{"svg"}}}
            << QStringList{"图片 (*.png *.jpg *.jpeg *.gif *.webp *.bmp)", "文件 (*.svg)"} << QUrl();
        QTest::newRow("folder cleaned") << QVariantMap{{"initialDirectory", "/tmp/a/../b"}} << QStringList{}
                                        << QUrl::fromLocalFile("/tmp/b");
    }
    void fileSelectionRequestFromArguments()
    {
        QFETCH(QVariantMap, arguments);
        QFETCH(QStringList, filters);
        QFETCH(QUrl, folder);
        const auto request = qvl::FileSelectionRequest::fromArguments(arguments, false);
        QCOMPARE(request.error, QString());
        QCOMPARE(request.nameFilters, filters);
        QCOMPARE(request.initialFolder, folder);
    }

    // Arguments that would break into the filter text, or are not what they should be, are refused before
    // any dialog opens.
    void fileSelectorRefusesBadArguments_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::newRow("filter injection") << QVariantMap{{"extensions", QStringList{"png);;All (*"}}};
        QTest::newRow("wildcard") << QVariantMap{{"extensions", QStringList{"*"}}};
        QTest::newRow("path") << QVariantMap{{"extensions", QStringList{"../x"}}};
        QTest::newRow("empty") << QVariantMap{{"extensions", QStringList{""}}};
        QTest::newRow("only a dot") << QVariantMap{{"extensions", QStringList{"."}}};
        QTest::newRow("too long") << QVariantMap{{"extensions", QStringList{QString(17, 'a')}}};
        QTest::newRow("a number") << QVariantMap{{"extensions", QVariantList{5}}};
        QTest::newRow("not a list") << QVariantMap{{"extensions", "png"}};
        QTest::newRow("unknown type") << QVariantMap{{"type", "video"}};
    }
    void fileSelectorRefusesBadArguments()
    {
        QFETCH(QVariantMap, arguments);
        FakeMessenger messenger;
        QQuickWindow window;
        qvl::serveFileSelector(&messenger, &window);
        for (const QString &method : {QStringLiteral("openFile"), QStringLiteral("openFiles")}) {
            const auto answer = call(messenger, QStringLiteral("qvl/file_selector"), method, arguments);
            QVERIFY(answer.has_value());
            QVERIFY(!answer->ok);
            QCOMPARE(answer->code, QStringLiteral("invalid_arguments"));
            QVERIFY(!window.findChild<QObject *>(QStringLiteral("qvl_file_dialog")));
        }
        const auto unknown = call(messenger, QStringLiteral("qvl/file_selector"), QStringLiteral("saveFile"));
        QVERIFY(unknown.has_value());
        QCOMPARE(unknown->code, QStringLiteral("not_implemented"));
    }

    // The dialog opens with the request's settings; a chosen file is answered as its path, a cancel as
    // nothing, each call exactly once. This is the Windows path (Qt Quick Dialogs, there the system's
    // dialog), run here with Qt's own dialog; Linux asks the desktop portal (portal_file_chooser_test).
    void fileSelectorAnswersWithTheChoice()
    {
        FakeMessenger messenger;
        QQuickWindow window;
        window.resize(800, 600);
        window.show();
        qvl::serveFileSelector(&messenger, &window, qvl::FileDialogBackend::quickDialogs);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("a.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        std::optional<Answer> answer;
        int answers = 0;
        const auto done = [&](bool ok, const QVariant &v, const QString &c, const QString &m) {
            ++answers;
            answer = Answer{ok, v, c, m};
        };
        messenger.invoke(QStringLiteral("qvl/file_selector"), QStringLiteral("openFile"),
                         QVariantMap{{"title", "选择文件"}, {"extensions", QStringList{"pdf"}},
                                     {"initialDirectory", dir.path()}},
                         done);
        QObject *dialog = window.findChild<QObject *>(QStringLiteral("qvl_file_dialog"));
        QVERIFY2(dialog || answer, "neither a dialog nor an answer");
        if (!dialog)
            QFAIL(qPrintable(QStringLiteral("no dialog: ") + answer->code + QLatin1Char(' ') + answer->message));
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("选择文件"));
        QCOMPARE(dialog->property("nameFilters").toStringList(), QStringList{"文件 (*.pdf)"});
        QCOMPARE(dialog->property("fileMode").toInt(), 0);
        QCOMPARE(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(dir.path()));
        QVERIFY(dialog->property("visible").toBool());
        // Choose the file in the dialog as a user would: in the dialog that Qt shows inside the window.
        QObject *shown = nullptr;
        for (QObject *o : window.findChildren<QObject *>())
            if (o->inherits("QQuickFileDialogImpl"))
                shown = o;
        QVERIFY(shown);
        shown->setProperty("selectedFile", QUrl::fromLocalFile(file.fileName()));
        QMetaObject::invokeMethod(shown, "accept");
        QVERIFY(qvl::test::waitFor([&] { return answer.has_value(); }));
        QVERIFY(answer->ok);
        QCOMPARE(answer->value.toString(), file.fileName());
        // The finished dialog goes away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window.findChild<QObject *>(QStringLiteral("qvl_file_dialog")));

        answer.reset();
        messenger.invoke(QStringLiteral("qvl/file_selector"), QStringLiteral("openFiles"), QVariantMap{}, done);
        dialog = window.findChild<QObject *>(QStringLiteral("qvl_file_dialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->property("fileMode").toInt(), 1);
        QMetaObject::invokeMethod(dialog, "reject");
        QVERIFY(qvl::test::waitFor([&] { return answer.has_value(); }));
        QVERIFY(answer->ok);
        QCOMPARE(answer->value.toStringList(), QStringList{});
        QCOMPARE(answers, 2);
    }

    // A show or maximise that the start-up sends after the user closed the window does not bring it back:
    // the window would stay up and the application's quit would be cancelled.
    void closedWindowIsNotShownAgain_data()
    {
        QTest::addColumn<QString>("method");
        QTest::newRow("show") << QStringLiteral("show");
        QTest::newRow("maximize") << QStringLiteral("maximize");
    }
    void closedWindowIsNotShownAgain()
    {
        QFETCH(QString, method);
        QGuiApplication::setQuitOnLastWindowClosed(false);
        FakeMessenger messenger;
        QQuickWindow window;
        window.resize(400, 300);
        qvl::serveWindowControl(&messenger, &window);
        const auto shown = call(messenger, QStringLiteral("qvl/window_control"), QStringLiteral("show"));
        QVERIFY(shown && shown->ok);
        QVERIFY(window.isVisible());
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        const auto answer = call(messenger, QStringLiteral("qvl/window_control"), method);
        QVERIFY(answer && answer->ok);
        QVERIFY(!window.isVisible());
    }

    // The first size and the minimum size are bounded by the work area; the module's default and minimum
    // stand where they fit. Physical pixels on Windows at 150 % and 200 % on 1920x1080 (a 48-pixel taskbar).
    void theFirstSizeFitsTheWorkArea_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("fittedSize");
        QTest::addColumn<QSize>("fittedMinimum");
        QTest::newRow("100 %: all fits") << QSize(1280, 820) << QSize(1024, 680) << QSize(1920, 1032)
                                          << QSize(1280, 820) << QSize(1024, 680);
        QTest::newRow("150 %: the height is bounded") << QSize(1920, 1230) << QSize(1536, 1020) << QSize(1920, 1032)
                                                      << QSize(1920, 1032) << QSize(1536, 1020);
        QTest::newRow("200 %: size and minimum bounded") << QSize(2560, 1640) << QSize(2048, 1360) << QSize(1920, 1032)
                                                         << QSize(1920, 1032) << QSize(1920, 1032);
        QTest::newRow("small screen, logical") << QSize(1280, 820) << QSize(1024, 680) << QSize(1024, 552)
                                               << QSize(1024, 552) << QSize(1024, 552);
        QTest::newRow("no work area known") << QSize(1280, 820) << QSize(1024, 680) << QSize(0, 0)
                                            << QSize(1280, 820) << QSize(1024, 680);
    }
    void theFirstSizeFitsTheWorkArea()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        QFETCH(QSize, area);
        QFETCH(QSize, fittedSize);
        QFETCH(QSize, fittedMinimum);
        const qvl::WindowFit fit = qvl::fitToWorkArea(size.width(), size.height(), minimum.width(), minimum.height(),
                                                      area.width(), area.height());
        QCOMPARE(QSize(fit.width, fit.height), fittedSize);
        QCOMPARE(QSize(fit.minWidth, fit.minHeight), fittedMinimum);
    }

    // The preparation applies the bounded sizes to the real window, and from it on the module shows the
    // window: a maximise before that show keeps the window hidden, and the show opens it maximised
    // (QWindow::show() would make it normal again); a normal one opens normal at the bounds it was given.
    void theFirstShowKeepsTheRestoredState_data()
    {
        QTest::addColumn<bool>("maximize");
        QTest::newRow("closed maximised") << true;
        QTest::newRow("closed normal") << false;
    }
    void theFirstShowKeepsTheRestoredState()
    {
        QFETCH(bool, maximize);
        QGuiApplication::setQuitOnLastWindowClosed(false);
        FakeMessenger messenger;
        QQuickWindow window;
        qvl::serveWindowControl(&messenger, &window);
        const QString channel = QStringLiteral("qvl/window_control");
        const auto succeeds = [&](const char *method, const QVariant &arguments = {}) {
            const auto answer = call(messenger, channel, QString::fromLatin1(method), arguments);
            return answer && answer->ok;
        };
        QVERIFY(!qvl::moduleShowsWindow(&window));
        const QVariantMap options{{"width", 1280}, {"height", 820}, {"minWidth", 1024}, {"minHeight", 680},
                                  {"center", true}, {"title", "Quorvel PC"}};
        QVERIFY(succeeds("waitUntilReadyToShow", options));
        QVERIFY(qvl::moduleShowsWindow(&window));
        const QRect area = window.screen()->availableGeometry();
        QVERIFY(window.width() <= area.width() && window.height() <= area.height());
        QCOMPARE(window.width(), std::min(1280, area.width()));
        QVERIFY(window.minimumWidth() <= area.width() && window.minimumHeight() <= area.height());
        QVERIFY(area.contains(window.geometry()));

        const QRect saved(area.x() + 10, area.y() + 20, area.width() / 2, area.height() / 2);
        QVERIFY(succeeds("setBounds", qvl::rectToMap(saved)));
        if (maximize) {
            QVERIFY(succeeds("maximize"));
            QVERIFY(!window.isVisible());
        }
        const auto before = call(messenger, channel, QStringLiteral("isMaximized"));
        QVERIFY(before && before->ok);
        QCOMPARE(before->value.toBool(), maximize);
        QVERIFY(succeeds("show"));
        QVERIFY(window.isVisible());
        QCOMPARE(bool(window.windowStates() & Qt::WindowMaximized), maximize);
        if (!maximize)
            QCOMPARE(window.geometry(), saved);
        window.close();
    }
};

QVL_TEST_MAIN(DesktopPluginsTest)
#include "desktop_plugins_test.moc"
