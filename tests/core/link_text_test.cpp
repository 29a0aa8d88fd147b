// Protects the link-text view on screen: a tap on a link opens it once, addresses that may not be opened
// and a failing opener end in their toasts, the copy menu and Ctrl+C copy the text as written, never the
// markup the links are drawn with, and a row of a list that reuses its items shows its own text whatever
// the item showed before.
#include "core/link_text_support.h"
#include "module_harness.h"
#include "scroll_input.h"
#include "shared/services/toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlComponent>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

class LinkTextTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<ModuleHarness> h;
    std::unique_ptr<QObject> view;

    // A link-text view of the text on the window, drawn once.
    QQuickItem *show(const QString &text)
    {
        QQmlComponent c(h->engine.get());
        c.setData("import QtQuick\nimport Quorvel\n"
                  "LinkText { x: 40; y: 40; width: 600; font.pixelSize: 16 }",
                  QUrl("qrc:/test/Holder.qml"));
        view.reset(c.create());
        if (!view) {
            qWarning() << c.errorString();
            return nullptr;
        }
        auto *item = qobject_cast<QQuickItem *>(view.get());
        item->setProperty("text", text);
        item->setParentItem(h->window->contentItem());
        item->setZ(1000); // above the sign-in page
        return item;
    }
    QQuickItem *edit() const { return view->findChild<QQuickItem *>("linkTextEdit"); }
    // The middle of the character at a position of the text.
    QPoint pointAt(int position) const
    {
        QRectF r;
        QMetaObject::invokeMethod(edit(), "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, position));
        return edit()->mapToScene(r.center() + QPointF(4, 0)).toPoint();
    }
    QObject *menu() const { return view->findChild<QObject *>("copyMenu"); }
    QQuickItem *menuItem(int index) const
    {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(menu(), "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        return item;
    }
    bool openMenuAt(QPoint p)
    {
        QTest::mouseClick(h->window.get(), Qt::RightButton, Qt::NoModifier, p);
        if (!waitFor([&] { return menu()->property("opened").toBool(); }))
            return false;
        // Where the click was.
        const QPointF corner = qobject_cast<QQuickItem *>(menu()->property("contentItem").value<QObject *>())->mapToScene(QPointF(0, 0));
        return qAbs(corner.x() - p.x()) < 24 && qAbs(corner.y() - p.y()) < 24;
    }
    void select(int start, int end) { QMetaObject::invokeMethod(edit(), "select", Q_ARG(int, start), Q_ARG(int, end)); }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        h = std::make_unique<ModuleHarness>(*env);
        QVERIFY(h->start());
        QVERIFY(h->showAndWaitForFrame());
        QGuiApplication::clipboard()->clear();
        ToastHost::instance().remove();
    }
    void cleanup()
    {
        view.reset();
        h.reset();
        env.reset();
    }

    void tappingALinkOpensItOnce_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("toast"); // the start of the error toast; empty: none
        QTest::newRow("handed to the browser") << true << "";
        QTest::newRow("the opener fails") << false << "打开链接失败：";
    }
    void tappingALinkOpensItOnce()
    {
        QFETCH(bool, opens);
        QFETCH(QString, toast);
        if (!opens)
            h->messenger.failChannel("qvl/url_opener");
        const QString text = "看这里 https://a.example/p?q=1&b=2 吧";
        QVERIFY(show(text));
        QVERIFY(view->property("hasLinks").toBool());
        QVERIFY(waitFor([&] { return edit()->height() > 0; }));
        QTest::mouseClick(h->window.get(), Qt::LeftButton, Qt::NoModifier, pointAt(int(text.indexOf("a.example")) + 2));
        if (opens) {
            QVERIFY(waitFor([&] { return !h->messenger.openedUrls.isEmpty(); }));
            QTest::qWait(200);
            QCOMPARE(h->messenger.openedUrls, QStringList({"https://a.example/p?q=1&b=2"}));
            QVERIFY(!ToastHost::instance().hasToast());
        } else {
            QVERIFY(waitFor([&] { return ToastHost::instance().hasToast(); }));
            QVERIFY2(ToastHost::instance().message().startsWith(toast), qPrintable(ToastHost::instance().message()));
            QVERIFY(ToastHost::instance().message().size() > toast.size()); // the error follows
        }
        // A tap on the plain text opens nothing.
        const int opened = h->messenger.openedUrls.size();
        QTest::mouseClick(h->window.get(), Qt::LeftButton, Qt::NoModifier, pointAt(1));
        QTest::qWait(200);
        QCOMPARE(h->messenger.openedUrls.size(), opened);
    }

    void onlyWebAddressesAreOpened_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("toast"); // the toast, or its start when it ends in "："
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << "https://a.example/x" << "" << "https://a.example/x";
        QTest::newRow("blanks and capitals") << "  HTTP://a.example/x " << "" << "http://a.example/x";
        QTest::newRow("another scheme") << "ftp://a.example/x" << "这个链接不能打开" << "";
        QTest::newRow("script") << "javascript:alert(1)" << "这个链接不能打开" << "";
        QTest::newRow("no address") << "" << "这个链接不能打开" << "";
        QTest::newRow("does not parse") << "http://a.example:99999999/" << "打开链接失败：" << "";
    }
    void onlyWebAddressesAreOpened()
    {
        QFETCH(QString, link);
        QFETCH(QString, toast);
        QFETCH(QString, opened);
        LinkTextSupport support;
        support.open(link);
        if (toast.isEmpty()) {
            QVERIFY(waitFor([&] { return !h->messenger.openedUrls.isEmpty(); }));
            QCOMPARE(h->messenger.openedUrls, QStringList({opened}));
            QVERIFY(!ToastHost::instance().hasToast());
            return;
        }
        QVERIFY(waitFor([&] { return ToastHost::instance().hasToast(); }));
        if (toast.endsWith("："))
            QVERIFY2(ToastHost::instance().message().startsWith(toast) && ToastHost::instance().message().size() > toast.size(),
                     qPrintable(ToastHost::instance().message()));
        else
            QCOMPARE(ToastHost::instance().message(), toast);
        QVERIFY(h->messenger.openedUrls.isEmpty());
    }

    void copyingGivesTheTextAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("with links and marks") << "先看 <b>https://a.example/x?a=1&b=2</b> 再说\n第二行 http://b.example。";
        QTest::newRow("without links") << "只有 <i>文字</i> & 符号\n第二行";
        QTest::newRow("windows line ends") << "第一行\r\n看 https://a.example/x\r\n第三行";
    }
    void copyingGivesTheTextAsWritten()
    {
        QFETCH(QString, text);
        QVERIFY(show(text));
        QVERIFY(waitFor([&] { return edit()->height() > 0; }));
        QClipboard *clipboard = QGuiApplication::clipboard();

        // Right click: 复制 is offered only once something is selected; 全选 selects everything.
        QVERIFY(openMenuAt(pointAt(1)));
        QCOMPARE(menuItem(0)->property("text").toString(), QString("复制"));
        QCOMPARE(menuItem(1)->property("text").toString(), QString("全选"));
        QVERIFY(!menuItem(0)->isEnabled());
        h->click(menuItem(1));
        QVERIFY(waitFor([&] { return !menu()->property("visible").toBool(); }));
        QCOMPARE(edit()->property("selectionEnd").toInt() - edit()->property("selectionStart").toInt(), text.size());

        // The selection survives the right click; 复制 puts the text itself on the clipboard.
        QVERIFY(openMenuAt(pointAt(2)));
        QVERIFY(menuItem(0)->isEnabled());
        h->window->grabWindow().save(QCoreApplication::applicationDirPath() + "/../link_text_copy_menu.png"); // for a person to look at
        h->click(menuItem(0));
        QVERIFY(waitFor([&] { return clipboard->text() == text; }));
        QVERIFY(!clipboard->mimeData()->hasHtml());

        // Ctrl+C copies a part of the selection the same way.
        clipboard->clear();
        QVERIFY(edit()->hasActiveFocus());
        select(3, int(text.size()) - 4);
        h->key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), text.mid(3, text.size() - 7));
        QVERIFY(!clipboard->mimeData()->hasHtml());

        // With nothing selected nothing is copied.
        clipboard->setText("之前的");
        select(0, 0);
        h->key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QString("之前的"));
    }

    void aLeftClickFocusesTheTextForCtrlC()
    {
        const QString text = "一段可以复制的文字";
        QVERIFY(show(text));
        QVERIFY(waitFor([&] { return edit()->height() > 0; }));
        QTest::mouseClick(h->window.get(), Qt::LeftButton, Qt::NoModifier, pointAt(2));
        QVERIFY(waitFor([&] { return edit()->hasActiveFocus(); }));
        select(0, 4);
        h->key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("一段可以"));
    }
    // Rows of a list that reuses its items, scrolled down to the end and back: every row on screen shows
    // exactly its own text, never the text (or the HTML source) its item had for another row.
    void aReusedRowShowsItsOwnText_data()
    {
        QTest::addColumn<QStringList>("cycle"); // the rows repeat these texts
        QTest::newRow("links then plain") << QStringList{"看 https://a.example/x 这个", "我去找来看看", "好的"};
        QTest::newRow("plain then links") << QStringList{"没问题", "链接 http://b.example/p?q=1&b=2", "链接 https://c.example/"};
        QTest::newRow("every row a link") << QStringList{"https://a.example/1", "第二个 https://b.example/2 。"};
        QTest::newRow("markup as text") << QStringList{"<b>粗</b> & <i>斜</i>", "https://a.example/<b>", "a < b > c"};
    }
    void aReusedRowShowsItsOwnText()
    {
        QFETCH(QStringList, cycle);
        QStringList rows;
        for (int i = 0; i < 60; ++i)
            rows << QString::number(i) + " " + cycle[i % cycle.size()];
        QQmlComponent c(h->engine.get());
        c.setData("import QtQuick\nimport Quorvel\n"
                  "ListView { x: 40; y: 40; width: 500; height: 240; clip: true; reuseItems: true\n"
                  "  delegate: LinkText { required property string modelData; width: 500; text: modelData;"
                  "    font.pixelSize: 16 } }",
                  QUrl("qrc:/test/ReusedRows.qml"));
        view.reset(c.create());
        QVERIFY2(view, qPrintable(c.errorString()));
        auto *list = qobject_cast<QQuickItem *>(view.get());
        list->setProperty("model", rows);
        list->setParentItem(h->window->contentItem());
        list->setZ(1000);
        // Each row's text as the text edit lays it out (without the markup of the links).
        auto wrong = [&]() -> QString {
            QQuickItem *content = list->property("contentItem").value<QQuickItem *>();
            int checked = 0;
            for (QQuickItem *row : content->childItems()) {
                if (!row->isVisible() || row->property("modelData").isNull())
                    continue;
                QQuickItem *e = row->findChild<QQuickItem *>("linkTextEdit");
                QString shown;
                QMetaObject::invokeMethod(e, "getText", Q_RETURN_ARG(QString, shown), Q_ARG(int, 0),
                                          Q_ARG(int, e->property("length").toInt()));
                const QString expected = row->property("modelData").toString();
                if (shown != expected)
                    return expected + " shows " + shown.left(120);
                ++checked;
            }
            return checked > 0 ? QString() : QString("no rows");
        };
        QVERIFY(waitFor([&] { return wrong().isEmpty(); }));
        for (bool down : {true, false, true, false}) {
            for (int notch = 0; notch < 60; ++notch) {
                wheelOnce(h->window.get(), list, down);
                QTest::qWait(10);
                h->waitForLayout();
                const QString fault = wrong();
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
                if (down ? list->property("atYEnd").toBool() : list->property("atYBeginning").toBool())
                    break;
            }
        }
    }
};

QVL_TEST_MAIN(LinkTextTest)
#include "link_text_test.moc"
