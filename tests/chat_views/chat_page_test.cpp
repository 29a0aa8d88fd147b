// Protects the chat page in the running module over the backend fake: the list's states (spinner, error
// with 重试, both empty hints) and its search, the keys of the list (auto-repeat ignored), the context menu
// and the delete confirmation, the header that follows the live record, and the conversation view's input
// keys with the life of a sent text (发送中… → 已送达 → 已读), and names, texts and avatars from the server
// shown as text, never as markup that reads a local file.
#include "app/shell_tabs.h"
#include "core/session_bootstrap.h"
#include "fake_conversations.h"
#include "hostile_text.h"
#include "module_harness.h"
#include "scroll_input.h"
#include "shared/services/storage_service.h"

#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

namespace {
constexpr qint64 kSelf = 7;
}

class ChatPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<FakeConversations> im;
    std::unique_ptr<ModuleHarness> h;

    QList<FakeJson> five()
    {
        return {FakeConversations::single(kSelf, 11, "Alice"), FakeConversations::single(kSelf, 12, "Bob", 2),
                FakeConversations::single(kSelf, 13, "Carol"), FakeConversations::single(kSelf, 14, "Dave"),
                FakeConversations::group("g1", "周末爬山群")};
    }
    // Starts signed in with these conversations on the backend and shows the chat tab. The conversation
    // list comes with the shell, so the backend holds them (and the list's answers as set) from the start.
    bool openChatTab(const QList<FakeJson> &conversations)
    {
        im->setConversations(conversations);
        h = std::make_unique<ModuleHarness>(*env);
        h->baseUrl = fake->baseUrl();
        h->wsUrl = fake->wsUrl();
        if (!h->start() || !h->showAndWaitForFrame() || !waitFor([&] { return h->find("appShell") != nullptr; }))
            return false;
        StorageService::to().saveUserId(kSelf);
        // The session has begun (the user is known and the realtime connection signed in) before the tab is
        // shown: its start resets the chat lists, which would drop a selection made before it.
        if (!waitFor([] { return StorageService::to().userId() == kSelf; }) ||
            !waitFor([] { return SessionEvents::instance().generation() == 1; }))
            return false;
        ShellTabs::to().go(1);
        return waitFor([&] { return h->find("chatPage") != nullptr; });
    }
    QString text(const QString &name) const
    {
        QQuickItem *item = h->find(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    bool shown(const QString &name) const
    {
        QQuickItem *item = h->find(name);
        return item && item->isVisible();
    }
    QString hintOf(const QString &name) const
    {
        QQuickItem *hint = h->find(name);
        QQuickItem *t = hint ? ModuleHarness::findIn(hint, "hintText") : nullptr;
        return t && hint->isVisible() ? t->property("text").toString() : QString();
    }
    // The selected conversation, as the header names it.
    QString selectedTile() const { return shown("detailHeader") ? text("headerName") : QString(); }
    void listKey(int key, bool repeat = false)
    {
        h->find("conversationListArea")->forceActiveFocus();
        h->key(key, Qt::NoModifier, repeat);
    }
    void rightClick(QQuickItem *item)
    {
        h->waitForLayout();
        const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(h->window.get(), Qt::RightButton, Qt::NoModifier, c.toPoint());
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        im = std::make_unique<FakeConversations>(*fake);
        fake->route("GET", "/app/user/getInfo", FakeReply::ok({{"userId", kSelf}, {"userName", "me"}, {"avatar", ""}}));
        QDir().mkpath(env->supportDir());
        QFile token(env->supportDir() + "/session.token");
        QVERIFY(token.open(QIODevice::WriteOnly));
        token.write("token-1");
        token.close();
    }
    void cleanup()
    {
        h.reset();
        im.reset();
        fake.reset();
        env.reset();
    }

    void listStates()
    {
        im->listDelayMs = 5000; // the shell's first load is still on its way when the tab shows, even on a busy machine
        QVERIFY(openChatTab({}));
        QVERIFY(waitFor([&] { return shown("conversationsLoading"); }));
        QVERIFY(waitFor([&] { return hintOf("conversationsEmpty") == "暂无会话\n去通讯录找个朋友聊聊吧"; }));
        QVERIFY(!shown("conversationsLoading"));
        QCOMPARE(hintOf("detailIdle"), QString("选择左侧会话开始聊天"));
    }

    void failureShowsRetry()
    {
        im->listFailure = FakeConversations::ListFailure::badPage;
        QVERIFY(openChatTab(five()));
        QVERIFY(waitFor([&] { return shown("conversationsError"); }));
        QVERIFY(!hintOf("conversationsError").isEmpty());
        QQuickItem *retry = ModuleHarness::findIn(h->find("conversationsError"), "hintAction");
        QCOMPARE(retry->property("text").toString(), QString("重试"));
        im->listFailure = FakeConversations::ListFailure::none;
        h->click(retry);
        QVERIFY(waitFor([&] { return h->find("tile_" + FakeConversations::singleId(kSelf, 11)) != nullptr; }));
        QVERIFY(!shown("conversationsError"));
    }

    void searchFiltersByName()
    {
        QVERIFY(openChatTab(five()));
        QVERIFY(waitFor([&] { return shown("conversationList"); }));
        QQuickItem *field = h->find("conversationSearch");
        field->setProperty("text", "xyz");
        QVERIFY(waitFor([&] { return hintOf("conversationsEmpty") == "没有匹配的会话"; }));
        field->setProperty("text", " aro "); // "Carol", ignoring case and blanks around
        QVERIFY(waitFor([&] { return shown("conversationList") && h->find("conversationList")->property("count").toInt() == 1; }));
        field->setProperty("text", "");
        QVERIFY(waitFor([&] { return h->find("conversationList")->property("count").toInt() == 5; }));
    }

    // Arrow, page, Home and End keys select among the visible conversations; a held key moves once.
    void listKeys()
    {
        QVERIFY(openChatTab(five()));
        QVERIFY(waitFor([&] { return shown("conversationList"); }));
        listKey(Qt::Key_Down);
        QVERIFY(waitFor([&] { return selectedTile() == "Alice"; }));
        listKey(Qt::Key_Down);
        QVERIFY(waitFor([&] { return selectedTile() == "Bob"; }));
        listKey(Qt::Key_Down, true); // a repeat
        QTest::qWait(100);
        QCOMPARE(selectedTile(), QString("Bob"));
        listKey(Qt::Key_PageDown);
        QVERIFY(waitFor([&] { return selectedTile() == "周末爬山群"; }));
        listKey(Qt::Key_Home);
        QVERIFY(waitFor([&] { return selectedTile() == "Alice"; }));
        listKey(Qt::Key_Up);
        QTest::qWait(100);
        QCOMPARE(selectedTile(), QString("Alice"));
        listKey(Qt::Key_End);
        QVERIFY(waitFor([&] { return selectedTile() == "周末爬山群"; }));
        // A group shows no presence, no chevron.
        QVERIFY(waitFor([&] { return text("headerName") == "周末爬山群"; }));
        QVERIFY(!shown("headerPresence"));
        QVERIFY(!shown("headerChevron"));
    }

    // The delete entry asks first; only "删除" deletes, and the pane goes back to its idle hint.
    void deleteAsksFirst()
    {
        QVERIFY(openChatTab(five()));
        const QString bob = FakeConversations::singleId(kSelf, 12);
        QVERIFY(waitFor([&] { return h->find("tile_" + bob) != nullptr; }));
        h->click(h->find("tile_" + bob));
        QVERIFY(waitFor([&] { return text("headerName") == "Bob"; }));
        for (const bool confirm : {false, true}) {
            QVERIFY(waitFor([&] { return h->popupClosed("deleteDialog"); })); // the earlier dialog's closing
            rightClick(h->find("tile_" + bob));
            QVERIFY(waitFor([&] { return h->popupOpened("conversationMenu"); })); // its opening transition
            QVERIFY(shown("menuDelete"));
            QCOMPARE(text("menuPin"), QString("置顶会话"));
            QCOMPARE(text("menuMute"), QString("消息免打扰"));
            h->click(h->find("menuDelete"));
            QVERIFY(waitFor([&] { return shown("deleteQuestion"); }));
            QCOMPARE(text("deleteQuestion"), QString("确定删除与「Bob」的会话吗？\n聊天记录将从会话列表移除。"));
            h->click(h->find(confirm ? "deleteConfirm" : "deleteCancel"));
            QVERIFY(waitFor([&] { return !shown("deleteQuestion"); }));
            if (!confirm) {
                QTest::qWait(100);
                QVERIFY(fake->requestsTo("/im/conversations/" + bob).isEmpty());
                QVERIFY(h->find("tile_" + bob));
            }
        }
        QVERIFY(waitFor([&] { return hintOf("detailIdle") == "选择左侧会话开始聊天"; }));
        QVERIFY(waitFor([&] { return h->find("conversationList")->property("count").toInt() == 4; }));
    }

    // The header follows the listed record: a presence change shows at once.
    void headerFollowsPresence()
    {
        QVERIFY(openChatTab(five()));
        const QString alice = FakeConversations::singleId(kSelf, 11);
        QVERIFY(waitFor([&] { return h->find("tile_" + alice) != nullptr; }));
        h->click(h->find("tile_" + alice));
        QVERIFY(waitFor([&] { return text("headerPresence") == "离线"; }));
        QVERIFY(shown("headerChevron"));
        QVERIFY(waitFor([&] { return !shown("listBanner"); })); // the realtime connection is authenticated
        QVERIFY(im->pushPresence(11, true));
        QVERIFY2(waitFor([&] { return text("headerPresence") == "在线"; }),
                 qPrintable(QString::number(shown("onlineDot")) + " " + fake->frameTexts().join(" ")));
    }

    // Enter sends, Shift+Enter breaks the line, an Enter in an empty field or one ending a composition sends
    // nothing; a sent text goes from 发送中… to 已送达 on the acknowledgement and to 已读 on the receipt.
    void inputKeysAndTheLifeOfAText()
    {
        QVERIFY(openChatTab(five()));
        const QString alice = FakeConversations::singleId(kSelf, 11);
        QVERIFY(waitFor([&] { return h->find("tile_" + alice) != nullptr; }));
        h->click(h->find("tile_" + alice));
        QVERIFY(waitFor([&] { return shown("messageField"); }));
        QVERIFY(waitFor([&] { return !shown("listBanner"); })); // the realtime connection is authenticated
        QTest::qWait(100);
        QQuickItem *field = h->find("messageField");
        field->forceActiveFocus();
        const auto chatFrames = [&] {
            int n = 0;
            for (const QString &f : fake->frameTexts())
                n += f.contains("\"type\":\"CHAT\"");
            return n;
        };
        h->key(Qt::Key_Return);
        QTest::qWait(100);
        QCOMPARE(chatFrames(), 0);
        QCOMPARE(field->property("text").toString(), QString());

        const auto type = [&](const char *letters) {
            for (const char *c = letters; *c; ++c)
                QTest::keyClick(h->window.get(), *c);
        };
        type("hi");
        QTest::keyClick(h->window.get(), Qt::Key_Return, Qt::ShiftModifier);
        type("yo");
        QCOMPARE(field->property("text").toString(), QString("hi\nyo"));
        QCOMPARE(chatFrames(), 0);

        // An input method composing: its Enter ends the composition and sends nothing.
        QInputMethodEvent preedit("ni", {});
        QCoreApplication::sendEvent(field, &preedit);
        QCOMPARE(field->property("preeditText").toString(), QString("ni"));
        h->key(Qt::Key_Return);
        QTest::qWait(100);
        QCOMPARE(chatFrames(), 0);
        QCOMPARE(field->property("text").toString(), QString("hi\nyo"));
        QInputMethodEvent commit;
        commit.setCommitString("");
        QCoreApplication::sendEvent(field, &commit);
        QCOMPARE(field->property("preeditText").toString(), QString());

        field->forceActiveFocus();
        QTest::keyClick(h->window.get(), Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY2(waitFor([&] { return chatFrames() == 1; }),
                 qPrintable(field->property("text").toString() + " | " + text("errorStrip") + " | " +
                            fake->frameTexts().join(" ")));
        QVERIFY(waitFor([&] { return field->property("text").toString().isEmpty(); }));
        QVERIFY(waitFor([&] { return text("timeLine").endsWith("  · 发送中…"); }));

        fake->push(FakeJson{{"type", "CHAT_SENT"}, {"messageId", "srv-1"}, {"conversationId", alice.toStdString()},
                            {"senderId", kSelf}, {"receiverId", 11}, {"content", "hi\nyo"}});
        QVERIFY(waitFor([&] { return text("timeLine").endsWith("  · 已送达"); }));
        fake->push(FakeJson{{"type", "READ_RECEIPT"}, {"conversationId", alice.toStdString()}, {"senderId", 11},
                            {"receiverId", kSelf}, {"data", FakeJson{{"conversationId", alice.toStdString()}}}});
        QVERIFY(waitFor([&] { return text("timeLine").endsWith("  · 已读"); }));
    }

    // A drag of the scroll bar to the oldest end of the open conversation loads the next older
    // page, and the list stays where the user took it; opening it asks for the newest page only.
    void wheelAndScrollBarLoadOlderPages_data()
    {
        QTest::addColumn<bool>("byBar");
        QTest::newRow("scroll bar") << true;
    }
    void wheelAndScrollBarLoadOlderPages()
    {
        QFETCH(bool, byBar);
        const QString alice = FakeConversations::singleId(kSelf, 11);
        QList<FakeJson> history;
        for (int i = 0; i < 50; ++i)
            history << FakeConversations::message(QString("m%1").arg(i), alice, i % 2 ? kSelf : 11, QString("第 %1 条消息").arg(i),
                                                  "TEXT", 1714550000000 - i * 60000);
        im->setMessages(alice, history);
        QVERIFY(openChatTab(five()));
        QVERIFY(waitFor([&] { return h->find("tile_" + alice) != nullptr; }));
        h->click(h->find("tile_" + alice));
        QQuickItem *list = nullptr;
        QVERIFY(waitFor([&] {
            list = h->find("messageList");
            return list && list->isVisible() && list->property("count").toInt() == 20;
        }));
        const auto pages = [&] { return fake->requestsTo("/im/messages/" + alice).size(); };
        QTest::qWait(300);
        const int opened = pages();
        QVERIFY(waitFor([&] { return list->property("atYEnd").toBool(); }));
        if (byBar) {
            QQuickItem *bar = scrollBarOf(list);
            QVERIFY(bar);
            QVERIFY(dragScrollBarUntil(h->window.get(), bar, [&] { return pages() > opened; }, false));
        } else {
            QVERIFY(wheelUntil(h->window.get(), list, [&] { return pages() > opened; }, false));
        }
        QVERIFY(waitFor([&] { return list->property("count").toInt() >= 40; }));
        QTest::qWait(200);
        QVERIFY(!list->property("atYEnd").toBool());
    }

    // A name, a preview and a message made of markup show as the characters they are; a local, share or
    // inline avatar address loads nothing. The picture the markup names is never opened.
    void serverTextIsShownAsText()
    {
        HostileText hostile(env->home());
        const QString markupId = FakeConversations::singleId(kSelf, 11);
        FakeJson markup = FakeConversations::single(kSelf, 11, hostile.imageMarkup);
        markup["targetAvatar"] = hostile.fileUrl.toStdString();
        markup["lastMessage"]["content"] = hostile.imageMarkup.toStdString();
        FakeJson bold = FakeConversations::single(kSelf, 12, hostile.boldMarkup);
        bold["targetAvatar"] = hostile.shareUrl.toStdString();
        FakeJson share = FakeConversations::single(kSelf, 13, hostile.sharePath);
        share["targetAvatar"] = hostile.dataUrl.toStdString();
        im->setMessages(markupId, {FakeConversations::message("h1", markupId, 11, hostile.imageMarkup),
                                   FakeConversations::message("h2", markupId, 11, hostile.boldMarkup + " https://example.com/a")});
        QVERIFY(openChatTab({markup, bold, share}));
        QVERIFY(waitFor([&] { return h->find("tile_" + markupId) != nullptr; }));
        h->click(h->find("tile_" + markupId));
        QVERIFY(waitFor([&] { return text("headerName") == hostile.imageMarkup; }));
        QVERIFY(waitFor([&] { return HostileText::textsEqualTo(h->root(), hostile.imageMarkup).size() >= 4; }));
        QVERIFY(!HostileText::textsEqualTo(h->root(), hostile.boldMarkup).isEmpty());
        QVERIFY(!HostileText::textsEqualTo(h->root(), hostile.sharePath).isEmpty());
        QTest::qWait(200); // images that would load have started to
        QCOMPARE(hostile.markupShown(h->scene()), QStringList());
        QCOMPARE(HostileText::localImages(h->scene()), QStringList());
        QVERIFY(!hostile.secretOpened());
        // The link text renders its link and escapes the markup around it.
        QQuickItem *linked = nullptr;
        for (QQuickItem *i : HostileText::itemsBelow(h->root()))
            if (i->property("hasLinks").toBool() && i->property("text").toString() == hostile.boldMarkup + " https://example.com/a")
                linked = i;
        QVERIFY(linked);
        QQuickItem *edit = ModuleHarness::findIn(linked, "linkTextEdit");
        QVERIFY(edit->property("text").toString().contains("&lt;b&gt;x&lt;/b&gt;"));
        QVERIFY(!edit->property("text").toString().contains("<b>"));
    }
};

QVL_TEST_MAIN(ChatPageTest)
#include "chat_page_test.moc"
