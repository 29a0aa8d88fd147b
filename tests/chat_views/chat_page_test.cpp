// Protects the chat page in the running module over the backend fake: the list's states (spinner, error
// with 重试, both empty hints) and its search, the keys of the list (auto-repeat ignored), the context menu
// and the delete confirmation, the header that follows the live record, and the conversation view's input
// keys with the life of a sent text (发送中… → 已送达 → 已读); the history search that holds through
// presence changes and a second click on the open conversation; a recall that becomes the centred system
// line and the list's preview at once; the gift panel (one balance, levels, the empty level, no panel in a
// group, 64-bit ids, both dialogs closing after a send); the newest message kept in view; names, texts and
// avatars from the server shown as text, never as markup that reads a local file.
#include "app/shell_tabs.h"
#include "core/session_bootstrap.h"
#include "fake_conversations.h"
#include "hostile_text.h"
#include "module_harness.h"
#include "scroll_input.h"
#include "shared/services/storage_service.h"

#include "features/chat/chat_detail_controller.h"
#include "shared/services/registry.h"

#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QUrlQuery>
#include <QWheelEvent>

using namespace qvl;
using namespace qvl::test;

namespace {
constexpr qint64 kSelf = 7;

// Every item of that name under the item, in tree order.
void collect(QQuickItem *in, const QString &name, QList<QQuickItem *> &out)
{
    if (!in)
        return;
    if (in->objectName() == name)
        out << in;
    for (QQuickItem *child : in->childItems())
        collect(child, name, out);
}
} // namespace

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
    // The chat tab with Alice's conversation open on twenty messages, hers and the user's in turn.
    bool openWithTwentyMessages(const QString &alice)
    {
        QList<FakeJson> history;
        for (int i = 19; i >= 0; --i)
            history << FakeConversations::message(QString("h%1").arg(i), alice, i % 2 ? kSelf : 11,
                                                  QString("第 %1 条消息").arg(i), "TEXT", 1714550000000 + i * 1000);
        im->setMessages(alice, history);
        return openChatTab(five()) && openConversation(alice, 20);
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

    // The items of that name in the rows the message list lays out now (a row it let go may linger in
    // its pool, undrawn).
    QList<QQuickItem *> all(const QString &name) const
    {
        QList<QQuickItem *> out;
        QQuickItem *list = h->find("messageList");
        for (int i = 0; list && i < list->property("count").toInt(); ++i) {
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
            collect(row, name, out);
        }
        return out;
    }
    // The shown row text of that content, else null.
    QQuickItem *rowText(const QString &name, const QString &content) const
    {
        for (QQuickItem *item : all(name))
            if (item->isVisible() && item->property("text").toString() == content)
                return item;
        return nullptr;
    }
    QString previewOf(const QString &conversationId) const
    {
        QQuickItem *tile = h->find("tile_" + conversationId);
        QQuickItem *preview = tile ? ModuleHarness::findIn(tile, "tilePreview") : nullptr;
        return preview ? preview->property("text").toString() : QStringLiteral("<none>");
    }
    // Opens the conversation and waits for its messages and the realtime connection.
    bool openConversation(const QString &conversationId, int messages)
    {
        if (!waitFor([&] { return h->find("tile_" + conversationId) != nullptr; }))
            return false;
        h->click(h->find("tile_" + conversationId));
        return waitFor([&] { return shown("messageField") && !shown("listBanner"); }) &&
               waitFor([&] { return h->find("messageList")->property("count").toInt() == messages; });
    }
    void wheel(QQuickItem *item, int dy)
    {
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QWheelEvent e(at, h->window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        // Notches a moment apart, as a hand turns the wheel (the view reads the time between them).
        static quint64 stamp = 0;
        stamp += 100;
        e.setTimestamp(stamp);
        QCoreApplication::sendEvent(h->window.get(), &e);
    }
    int framesOf(const char *type) const
    {
        int n = 0;
        for (const QString &f : fake->frameTexts())
            n += f.contains(QStringLiteral("\"type\":\"%1\"").arg(QLatin1String(type)));
        return n;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        im = std::make_unique<FakeConversations>(*fake);
        fake->route("GET", "/app/user/getInfo", FakeReply::ok({{"userId", kSelf}, {"userName", "me"}, {"avatar", ""}}));
        QVERIFY(env->writeSessionToken());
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

    // A right click only opens the menu: the conversation is neither chosen nor read, so its entries act on
    // it unread ("标记为已读" then reads it, still unchosen); a left click still chooses it.
    void aRightClickOnlyOpensTheMenu()
    {
        QVERIFY(openChatTab(five()));
        const QString bob = FakeConversations::singleId(kSelf, 12);
        QVERIFY(waitFor([&] { return h->find("tile_" + bob) != nullptr; }));
        QQuickItem *tile = h->find("tile_" + bob);
        QVERIFY(waitFor([&] { return ModuleHarness::findIn(tile, "tileBadge")->isVisible(); }));
        const QString readPath = "/im/messages/" + bob + "/read";
        rightClick(tile);
        QVERIFY(waitFor([&] { return h->popupOpened("conversationMenu"); }));
        QTest::qWait(200);
        QCOMPARE(selectedTile(), QString());
        QCOMPARE(hintOf("detailIdle"), QString("选择左侧会话开始聊天"));
        QVERIFY(fake->requestsTo(readPath).isEmpty());
        QVERIFY(ModuleHarness::findIn(tile, "tileBadge")->isVisible());
        h->click(h->find("menuRead"));
        QVERIFY(waitFor([&] { return fake->requestsTo(readPath).size() == 1; }));
        QVERIFY(waitFor([&] { return !ModuleHarness::findIn(h->find("tile_" + bob), "tileBadge")->isVisible(); }));
        QCOMPARE(selectedTile(), QString());
        h->click(h->find("tile_" + bob));
        QVERIFY(waitFor([&] { return selectedTile() == "Bob"; }));
    }

    // The media menu opens above its button, the first time as every time: none of its entries covers it.
    void theMediaMenuOpensAboveItsButton()
    {
        QVERIFY(openChatTab(five()));
        const QString alice = FakeConversations::singleId(kSelf, 11);
        QVERIFY(waitFor([&] { return h->find("tile_" + alice) != nullptr; }));
        h->click(h->find("tile_" + alice));
        QVERIFY(waitFor([&] { return shown("mediaButton"); }));
        for (int round = 0; round < 2; ++round) {
            QVERIFY(waitFor([&] { return h->popupClosed("mediaMenu"); }));
            QQuickItem *button = h->find("mediaButton");
            h->click(button);
            QVERIFY(waitFor([&] { return h->popupOpened("mediaMenu"); }));
            h->waitForLayout();
            auto *menu = h->findPopup("mediaMenu")->property("background").value<QQuickItem *>();
            QVERIFY(menu);
            const QRectF menuRect = menu->mapRectToScene(QRectF(0, 0, menu->width(), menu->height()));
            const QRectF buttonRect = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            QVERIFY2(menuRect.bottom() <= buttonRect.top() + 1 && menuRect.height() > 60,
                     qPrintable(QString("round %1: menu %2..%3, button from %4").arg(round).arg(menuRect.top())
                                    .arg(menuRect.bottom()).arg(buttonRect.top())));
            if (round == 0)
                h->window->grabWindow().save(QCoreApplication::applicationDirPath() + "/../chat_media_menu.png");
            h->key(Qt::Key_Escape);
        }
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

    // While the realtime connection is down no presence comes: the header says 离线, whatever the partner
    // was last known as, and follows the partner again once the connection is back.
    void theHeaderSaysOfflineWhileTheConnectionIsDown()
    {
        QList<FakeJson> conversations = five();
        conversations[0] = FakeConversations::single(kSelf, 11, "Alice", 0, false, false, true);
        QVERIFY(openChatTab(conversations));
        const QString alice = FakeConversations::singleId(kSelf, 11);
        QVERIFY(waitFor([&] { return h->find("tile_" + alice) != nullptr; }));
        h->click(h->find("tile_" + alice));
        QVERIFY(waitFor([&] { return !shown("listBanner") && text("headerPresence") == "在线"; }));
        fake->refuseConnections(true);
        fake->closeClient();
        QVERIFY(waitFor([&] { return shown("listBanner"); }));
        QCOMPARE(text("headerPresence"), QString("离线"));
        h->window->grabWindow().save(QCoreApplication::applicationDirPath() + "/../chat_header_offline.png");
        fake->refuseConnections(false);
        QVERIFY(waitFor([&] { return !shown("listBanner") && text("headerPresence") == "在线"; }, 20000));
    }

    // Ids are 64-bit end to end: of two conversations whose partners' ids a JS number reads alike (2^53 + 3
    // as 2^53 + 4), the clicked one opens, its messages are asked for, and its header opens its own
    // partner's card; ids above 2^31 and small ones the same.
    void idsAbove32And53BitsOpenTheirOwnConversation_data()
    {
        QTest::addColumn<qint64>("base");
        QTest::newRow("small") << qint64(700);
        QTest::newRow("above 2^31") << qint64(3000000000);
        QTest::newRow("above 2^53") << qint64(9007199254740992);
    }
    void idsAbove32And53BitsOpenTheirOwnConversation()
    {
        QFETCH(qint64, base);
        const qint64 near = base + 4, far = base + 3; // above 2^53 a double holds far as near
        QVERIFY(openChatTab({FakeConversations::single(kSelf, near, "近邻"), FakeConversations::single(kSelf, far, "远方")}));
        const QString farConversation = FakeConversations::singleId(kSelf, far);
        QVERIFY(farConversation.endsWith(QString::number(far)));
        QVERIFY(waitFor([&] { return h->find("tile_" + farConversation) && h->find("tile_" + FakeConversations::singleId(kSelf, near)); }));
        h->click(h->find("tile_" + farConversation));
        QVERIFY(waitFor([&] { return selectedTile() == "远方"; }));
        QCOMPARE(Registry::find<ChatDetailController>()->conversationId(), farConversation);
        QCOMPARE(Registry::find<ChatDetailController>()->targetUserIdOrZero(), far);
        QVERIFY(waitFor([&] { return shown("headerPerson") && h->find("headerPerson")->isEnabled(); }));
        h->click(h->find("headerPerson"));
        QVERIFY(waitFor([&] {
            for (const RecordedRequest &r : fake->requestsTo("/app/user/getUserInfo"))
                if (QUrlQuery(r.query).queryItemValue("userId") == QString::number(far))
                    return true;
            return false;
        }));
        for (const RecordedRequest &r : fake->requestsTo("/app/user/getUserInfo"))
            QCOMPARE(QUrlQuery(r.query).queryItemValue("userId"), QString::number(far));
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

    // The wheel, or a drag of the scroll bar, to the oldest end of the open conversation loads the next older
    // page, and the list stays where the user took it; opening it asks for the newest page only.
    void wheelAndScrollBarLoadOlderPages_data()
    {
        QTest::addColumn<bool>("byBar");
        QTest::newRow("wheel") << false;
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
        QVERIFY(scrollUntil(h->window.get(), list, byBar, [&] { return pages() > opened; }, false));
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

    // The search holds while the partner goes online and offline and while the open conversation is
    // clicked again; another conversation ends it, and opening this one again fetches its history anew.
    void historySearchHolds()
    {
        const QString alice = FakeConversations::singleId(kSelf, 11);
        im->setMessages(alice, {FakeConversations::message("a2", alice, kSelf, "世界和平", "TEXT", 1714550002000),
                                FakeConversations::message("a1", alice, 11, "你好世界", "TEXT", 1714550001000),
                                FakeConversations::message("a0", alice, 11, "早", "TEXT", 1714550000000)});
        QVERIFY(openChatTab(five()));
        QVERIFY(openConversation(alice, 3));
        h->click(h->find("headerSearch"));
        QVERIFY(waitFor([&] { return shown("historySearchBar"); }));
        h->find("historySearchField")->setProperty("text", "世界");
        h->click(h->find("historySearchButton"));
        QVERIFY(waitFor([&] { return shown("historySearchHits") && h->find("historySearchHits")->property("count").toInt() == 2; }));
        const int pages = int(fake->requestsTo("/im/messages/" + alice).size());

        const auto stillShown = [&] {
            return shown("historySearchBar") && text("historySearchField") == "世界" &&
                   h->find("historySearchHits")->property("count").toInt() == 2 && !shown("inputRow");
        };
        QVERIFY(im->pushPresence(11, true));
        QVERIFY(waitFor([&] { return text("headerPresence") == "在线"; }));
        QTest::qWait(100);
        QVERIFY(stillShown());
        QVERIFY(im->pushPresence(11, false));
        QVERIFY(waitFor([&] { return text("headerPresence") == "离线"; }));
        QTest::qWait(100);
        QVERIFY(stillShown());
        h->click(h->find("tile_" + alice)); // the open conversation again
        QTest::qWait(100);
        QVERIFY(stillShown());
        QCOMPARE(int(fake->requestsTo("/im/messages/" + alice).size()), pages); // the history of this opening

        const QString bob = FakeConversations::singleId(kSelf, 12);
        h->click(h->find("tile_" + bob));
        QVERIFY(waitFor([&] { return text("headerName") == "Bob" && !shown("historySearchBar") && shown("inputRow"); }));
        h->click(h->find("tile_" + alice));
        QVERIFY(waitFor([&] { return text("headerName") == "Alice"; }));
        QVERIFY(!shown("historySearchBar"));
        const int reopened = int(fake->requestsTo("/im/messages/" + alice).size());
        h->click(h->find("headerSearch"));
        QVERIFY(waitFor([&] { return shown("historySearchHits") && h->find("historySearchHits")->property("count").toInt() == 3; }));
        QCOMPARE(text("historySearchField"), QString());
        QVERIFY(int(fake->requestsTo("/im/messages/" + alice).size()) > reopened);
    }

    // "撤回消息" turns the own bubble into the centred grey line at once, and the conversation's preview
    // with it, before any reload.
    void aRecallShowsAtOnce()
    {
        const QString alice = FakeConversations::singleId(kSelf, 11);
        QList<FakeJson> list = five();
        list[0]["lastMessage"] = FakeJson{{"messageId", "own1"}, {"senderId", kSelf}, {"content", "说错了"}, {"type", "TEXT"}};
        im->setMessages(alice, {FakeConversations::message("own1", alice, kSelf, "说错了", "TEXT", 1714550002000),
                                FakeConversations::message("p1", alice, 11, "嗯？", "TEXT", 1714550001000)});
        fake->route("POST", "/im/messages/own1/recall", FakeReply::ok(true));
        QVERIFY(openChatTab(list));
        QVERIFY(waitFor([&] { return previewOf(alice) == "我: 说错了"; }));
        QVERIFY(openConversation(alice, 2));
        QQuickItem *bubble = nullptr;
        QVERIFY(waitFor([&] { return (bubble = rowText("messageText", "说错了")) != nullptr; }));
        rightClick(bubble);
        QVERIFY(waitFor([&] { return shown("recallEntry"); }));
        QTest::qWait(300); // the menu's opening transition
        const int lists = im->listRequests();
        h->click(h->find("recallEntry"));
        QVERIFY(waitFor([&] { return !fake->requestsTo("/im/messages/own1/recall").isEmpty(); }));
        QVERIFY(waitFor([&] { return rowText("systemText", "[消息已撤回]") != nullptr; }));
        QVERIFY(!rowText("messageText", "说错了"));
        QVERIFY(rowText("messageText", "嗯？"));
        QVERIFY(waitFor([&] { return previewOf(alice) == "我: [消息已撤回]"; }));
        QCOMPARE(im->listRequests(), lists); // shown before any reload of the list
    }

    // The message field takes the keyboard whenever the user is about to write: after a click opens a
    // conversation, after "引用消息", after the history search is left (Esc from its field or its close
    // button); what is typed then lands in it, and Tab moves on without writing a tab.
    void theMessageFieldTakesTheKeys_data()
    {
        QTest::addColumn<QString>("after");
        QTest::newRow("a click on a conversation") << "open";
        QTest::newRow("quoting a message") << "quote";
        QTest::newRow("Esc in the history search") << "searchEsc";
        QTest::newRow("closing the history search") << "searchClose";
    }
    void theMessageFieldTakesTheKeys()
    {
        QFETCH(QString, after);
        const QString alice = FakeConversations::singleId(kSelf, 11);
        im->setMessages(alice, {FakeConversations::message("p1", alice, 11, "你好世界", "TEXT", 1714550001000)});
        QVERIFY(openChatTab(five()));
        QVERIFY(openConversation(alice, 1));
        QQuickItem *field = h->find("messageField");
        // The keyboard somewhere else first: on the conversation list.
        h->find("conversationListArea")->forceActiveFocus();
        QVERIFY(waitFor([&] { return !field->hasActiveFocus(); }));
        if (after == "open") {
            h->click(h->find("tile_" + FakeConversations::singleId(kSelf, 12)));
            QVERIFY(waitFor([&] { return text("headerName") == "Bob"; }));
        } else if (after == "quote") {
            QQuickItem *bubble = nullptr;
            QVERIFY(waitFor([&] { return (bubble = rowText("messageText", "你好世界")) != nullptr; }));
            rightClick(bubble);
            QVERIFY(waitFor([&] { return shown("quoteEntry"); }));
            QTest::qWait(300); // the menu's opening transition
            h->click(h->find("quoteEntry"));
            QVERIFY(waitFor([&] { return shown("quoteBar"); }));
        } else {
            h->click(h->find("headerSearch"));
            QVERIFY(waitFor([&] { return shown("historySearchBar") && h->find("historySearchField")->hasActiveFocus(); }));
            if (after == "searchEsc")
                h->key(Qt::Key_Escape);
            else
                h->click(h->find("historySearchClose"));
            QVERIFY(waitFor([&] { return !shown("historySearchBar") && shown("inputRow"); }));
        }
        QVERIFY(waitFor([&] { return field->hasActiveFocus(); }));
        for (const char c : {'o', 'k'})
            QTest::keyClick(h->window.get(), c);
        QCOMPARE(field->property("text").toString(), QString("ok"));
        QTest::keyClick(h->window.get(), Qt::Key_Tab);
        QVERIFY(waitFor([&] { return !field->hasActiveFocus(); }));
        QCOMPARE(field->property("text").toString(), QString("ok"));
    }

    // The gift panel over the real page: one balance request per opening, shown in the panel and used by
    // the check; the level chips and the empty level; a 64-bit id sent as it is; both dialogs closing after
    // a send, a refused one included; nothing for a group.
    void giftPanel()
    {
        const QString alice = FakeConversations::singleId(kSelf, 11);
        const qint64 bigId = 9007199254740993LL; // 2^53 + 1: a double would make it ...992
        fake->route("GET", "/im/gifts",
                    FakeReply::ok(FakeJson::array({FakeJson{{"id", bigId}, {"name", "玫瑰"}, {"icon", ""}, {"price", 10}, {"level", 1}},
                                                   FakeJson{{"id", 8}, {"name", "跑车"}, {"icon", ""}, {"price", 30}, {"level", 2},
                                                            {"currencyType", 2}}})));
        fake->route("GET", "/app/user/getUserBalance", FakeReply::ok(FakeJson{{"availablePoints", 25}}));
        const auto balanceRequests = [&] { return int(fake->requestsTo("/app/user/getUserBalance").size()); };
        QVERIFY(openChatTab(five()));

        // A group: no gift button, and the panel does not open.
        QVERIFY(waitFor([&] { return h->find("tile_g_g1") != nullptr; }));
        h->click(h->find("tile_g_g1"));
        QVERIFY(waitFor([&] { return text("headerName") == "周末爬山群" && shown("inputRow"); }));
        QVERIFY(!shown("giftButton"));
        QMetaObject::invokeMethod(h->find("chatDetailPanel"), "openGiftPanel");
        QTest::qWait(100);
        QVERIFY(!shown("giftBalance"));
        QVERIFY(fake->requestsTo("/im/gifts").isEmpty());
        QCOMPARE(balanceRequests(), 0);

        QVERIFY(openConversation(alice, 0));
        h->click(h->find("giftButton"));
        QVERIFY(waitFor([&] { return text("giftBalance") == "余额 25"; }));
        QCOMPARE(balanceRequests(), 1);
        auto *detail = Registry::find<ChatDetailController>();
        QVERIFY(detail);
        QCOMPARE(detail->balance(), std::optional<qint64>(25)); // what the check reads
        QStringList chips;
        for (const char *label : {"低", "中", "高", "典藏"})
            chips << QString::number(h->find(QStringLiteral("giftLevel_") + QString::fromUtf8(label))->property("checked").toBool());
        QCOMPARE(chips.join(','), QString("1,0,0,0"));
        h->click(h->find("giftLevel_典藏"));
        QVERIFY(waitFor([&] { return shown("giftEmpty"); }));
        QCOMPARE(text("giftEmpty"), QString("该档位暂无礼物"));
        QVERIFY(h->find("giftLevel_典藏")->property("checked").toBool());
        h->click(h->find("giftLevel_中"));
        QVERIFY(waitFor([&] { return h->find("giftTile_跑车") != nullptr && !shown("giftEmpty"); }));
        h->click(h->find("giftLevel_低"));
        QVERIFY(waitFor([&] { return h->find("giftTile_玫瑰") != nullptr && shown("giftTile_玫瑰"); }));

        // Three roses cost 30 of 25: refused by the check, and both dialogs close all the same.
        h->click(ModuleHarness::findIn(h->find("giftTile_玫瑰"), "giftTileButton"));
        QVERIFY(waitFor([&] { return shown("giftSend"); }));
        QCOMPARE(text("giftConfirmTitle"), QString("送出「玫瑰」"));
        h->click(h->find("giftPlus"));
        h->click(h->find("giftPlus"));
        QVERIFY(waitFor([&] { return text("giftTotal") == "合计 30（余额 25） · 余额不足"; }));
        h->click(h->find("giftSend"));
        QVERIFY(waitFor([&] { return !shown("giftSend") && !shown("giftBalance"); }));
        QCOMPARE(framesOf("GIFT"), 0);
        QCOMPARE(detail->giftCount(), 3); // kept for the next dialog

        // The panel again: the balance is asked for once more, and the gift goes out with its exact id.
        fake->route("GET", "/app/user/getUserBalance", FakeReply::ok(FakeJson{{"availablePoints", 100}}));
        QTest::qWait(300); // the closing dialogs
        h->click(h->find("giftButton"));
        QVERIFY(waitFor([&] { return text("giftBalance") == "余额 100"; }));
        QCOMPARE(balanceRequests(), 2);
        QCOMPARE(int(fake->requestsTo("/im/gifts").size()), 1); // the catalogue is loaded once
        QCOMPARE(detail->balance(), std::optional<qint64>(100));
        QVERIFY(waitFor([&] { return shown("giftTile_玫瑰"); }));
        h->click(ModuleHarness::findIn(h->find("giftTile_玫瑰"), "giftTileButton"));
        QVERIFY(waitFor([&] { return shown("giftSend") && text("giftTotal") == "合计 30（余额 100）"; }));
        h->click(h->find("giftSend"));
        QVERIFY(waitFor([&] { return framesOf("GIFT") == 1; }));
        QVERIFY(waitFor([&] { return !shown("giftSend") && !shown("giftBalance"); }));
        QString frame;
        for (const QString &f : fake->frameTexts())
            if (f.contains("\"type\":\"GIFT\""))
                frame = f;
        QVERIFY2(frame.contains("\"giftId\":9007199254740993"), qPrintable(frame));
        QVERIFY(frame.contains("\"count\":3"));
        QCOMPARE(detail->giftCount(), 1);
    }

    // The newest message stays in view when the input grows to two lines; scrolled up in the history, a
    // sent text and the receipt of a sent gift bring it back into view, and the gift shows in the preview.
    // The rows of one conversation's view are used again for the next conversation opened: what they show
    // is the new conversation's alone (its texts, its side, no quote card or selection left from before).
    void anotherConversationShowsOnlyItsOwnRows()
    {
        const QString alice = FakeConversations::singleId(kSelf, 11);
        const QString bob = FakeConversations::singleId(kSelf, 12);
        QList<FakeJson> aliceSays, bobSays;
        for (int i = 19; i >= 0; --i) {
            FakeJson own = FakeConversations::message(QString("a%1").arg(i), alice, kSelf, QString("我说的第 %1 句").arg(i),
                                                      "TEXT", 1714550000000 + i * 1000);
            own["quotedMessageId"] = "q1";
            own["quotedSnapshot"] = FakeJson{{"senderNickName", "Alice"}, {"content", "被引用的话"}, {"type", "TEXT"}};
            aliceSays << own;
            bobSays << FakeConversations::message(QString("b%1").arg(i), bob, 12, QString("Bob 的第 %1 句").arg(i), "TEXT",
                                                  1714560000000 + i * 1000);
        }
        im->setMessages(alice, aliceSays);
        im->setMessages(bob, bobSays);
        QVERIFY(openChatTab(five()));
        QVERIFY(openConversation(alice, 20));
        QQuickItem *said = nullptr;
        QVERIFY(waitFor([&] { return (said = rowText("messageText", "我说的第 19 句")) != nullptr; }));
        QQuickItem *edit = ModuleHarness::findIn(said, "linkTextEdit");
        QVERIFY(edit);
        QMetaObject::invokeMethod(edit, "selectAll");
        QVERIFY(!edit->property("selectedText").toString().isEmpty());
        // The visible rows, once each of them shows a text that starts so.
        const auto rowsShowing = [&](const QString &start) {
            QList<QQuickItem *> rows;
            for (QQuickItem *row : all("textRow")) {
                if (!row->isVisible())
                    continue;
                if (!ModuleHarness::findIn(row, "messageText")->property("text").toString().startsWith(start))
                    return QList<QQuickItem *>();
                rows << row;
            }
            return rows;
        };
        QVERIFY(openConversation(bob, 20));
        QList<QQuickItem *> rows;
        QVERIFY(waitFor([&] { return (rows = rowsShowing("Bob 的第")).size() > 3; }));
        for (QQuickItem *row : std::as_const(rows)) {
            QVERIFY(!row->property("isOwn").toBool());
            QQuickItem *quote = ModuleHarness::findIn(row, "quoteCard");
            QVERIFY(!quote || !quote->isVisible());
            QCOMPARE(ModuleHarness::findIn(row, "linkTextEdit")->property("selectedText").toString(), QString());
        }
        // And back: the first conversation's rows again, each with its quote card.
        QVERIFY(openConversation(alice, 20));
        QVERIFY(waitFor([&] { return (rows = rowsShowing("我说的第")).size() > 3; }));
        for (QQuickItem *row : std::as_const(rows)) {
            QVERIFY(row->property("isOwn").toBool());
            QQuickItem *quote = ModuleHarness::findIn(row, "quoteCard");
            QVERIFY(quote && quote->isVisible());
        }
    }

    // Rows that come in below the newest message and tiles that move up with a new message leave the lists
    // still once shown: neither list keeps a current row, whose (empty) highlight would glide after it and
    // draw the window again at every step of the glide, and which would hold one row out of reuse.
    void theListsKeepNoCurrentRowThatGlides_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("the message list") << "messageList";
        QTest::newRow("the conversation list") << "conversationList";
    }
    void theListsKeepNoCurrentRowThatGlides()
    {
        QFETCH(QString, list);
        const QString alice = FakeConversations::singleId(kSelf, 11);
        const QString carol = FakeConversations::singleId(kSelf, 13);
        QVERIFY(openWithTwentyMessages(alice));
        // The server's list has Carol's message, and her conversation first, before its frame goes out.
        QList<FakeJson> moved = five();
        moved[2]["lastMessage"] = FakeJson{{"messageId", "other"}, {"senderId", 13}, {"content", "别的会话"}, {"type", "TEXT"}};
        moved[2]["updatedAt"] = 1714560000000;
        moved.move(2, 0);
        im->conversations = moved;
        for (int i = 0; i < 3; ++i)
            QVERIFY(fake->push(FakeConversations::chatFrame(QString("in%1").arg(i), 11, kSelf, QString("新消息 %1").arg(i))));
        QVERIFY(fake->push(FakeConversations::chatFrame("other", 13, kSelf, "别的会话")));
        QQuickItem *messages = h->find("messageList");
        QVERIFY(waitFor([&] { return messages->property("count").toInt() == 23 && rowText("messageText", "新消息 2"); }));
        QQuickItem *tiles = h->find("conversationList");
        const auto firstTile = [&] {
            QQuickItem *tile = nullptr;
            QMetaObject::invokeMethod(tiles, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, tile), Q_ARG(int, 0));
            QQuickItem *preview = tile ? ModuleHarness::findIn(tile, "tilePreview") : nullptr;
            return tile && tile->objectName() == "tile_" + carol && preview && preview->property("text").toString().contains("别的会话");
        };
        QVERIFY(waitFor(firstTile));
        QQuickItem *view = h->find(list);
        QVERIFY(view && view->property("count").toInt() > 1);
        QCOMPARE(view->property("currentItem").value<QQuickItem *>(), nullptr);
        QCOMPARE(view->property("highlightItem").value<QQuickItem *>(), nullptr);
    }

    // The window is cleared to the background and the panes lie on it, drawing no fill of their own: what
    // shows between and under the rows is the background, in the conversation pane and the open
    // conversation alike.
    void thePanesShowTheWindowsBackground()
    {
        const QString alice = FakeConversations::singleId(kSelf, 11);
        im->setMessages(alice, {FakeConversations::message("h0", alice, 11, "你好", "TEXT", 1714550000000)});
        QVERIFY(openChatTab(five()));
        QVERIFY(openConversation(alice, 1));
        const QColor background(QStringLiteral("#0B1622"));
        QCOMPARE(h->window->color(), background);
        QQuickItem *pane = h->find("conversationPane");
        QQuickItem *list = h->find("messageList");
        QVERIFY(pane && list);
        h->waitForLayout();
        const QImage shot = h->window->grabWindow();
        // Below the last tile, and above the one message at the bottom of the conversation.
        const QPointF inPane = pane->mapToScene(QPointF(pane->width() / 2, pane->height() - 20));
        const QPointF inList = list->mapToScene(QPointF(list->width() / 2, 20));
        const qreal dpr = shot.devicePixelRatio();
        QCOMPARE(shot.pixelColor((inPane * dpr).toPoint()), background);
        QCOMPARE(shot.pixelColor((inList * dpr).toPoint()), background);
    }

    void newestMessageStaysInView()
    {
        const QString alice = FakeConversations::singleId(kSelf, 11);
        QVERIFY(openWithTwentyMessages(alice));
        QQuickItem *list = h->find("messageList");
        const auto atEnd = [&] { return list->property("atYEnd").toBool() && !list->property("moving").toBool(); };
        QVERIFY(waitFor(atEnd));

        QQuickItem *field = h->find("messageField");
        field->forceActiveFocus();
        const qreal tall = list->height();
        QTest::keyClick(h->window.get(), Qt::Key_A);
        QTest::keyClick(h->window.get(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(h->window.get(), Qt::Key_B);
        QVERIFY(waitFor([&] { return list->height() < tall && atEnd(); }));

        // Wheel notches up until the list rests away from its end (the user's scrolling has ended).
        const auto scrollUp = [&] {
            for (int notch = 0; notch < 40; ++notch) {
                wheel(list, 120);
                if (waitFor([&] { return !list->property("atYEnd").toBool() && !list->property("moving").toBool(); }, 300))
                    return true;
            }
            return false;
        };
        QVERIFY(scrollUp());
        field->forceActiveFocus();
        QTest::keyClick(h->window.get(), Qt::Key_Return);
        QVERIFY(waitFor([&] { return framesOf("CHAT") == 1; }));
        QVERIFY(waitFor([&] { return list->property("count").toInt() == 21 && atEnd(); }));

        QVERIFY(scrollUp());
        QList<FakeJson> conversations = five();
        conversations[0]["lastMessage"] = FakeJson{{"messageId", "g1"}, {"senderId", kSelf}, {"content", "{}"}, {"type", "GIFT"}};
        im->setConversations(conversations);
        QVERIFY(fake->push(FakeJson{{"type", "GIFT_SENT"}, {"messageId", "g1"}, {"senderId", kSelf}, {"receiverId", 11},
                                    {"conversationId", alice.toStdString()},
                                    {"data", FakeJson{{"giftId", 3}, {"count", 1}, {"giftName", "玫瑰"}}}}));
        QVERIFY(waitFor([&] { return list->property("count").toInt() == 22 && atEnd(); }));
        QVERIFY(rowText("giftText", "送出 玫瑰 ×1"));
        QVERIFY(waitFor([&] { return previewOf(alice) == "我: [礼物]"; }));
    }
};

QVL_TEST_MAIN(ChatPageTest)
#include "chat_page_test.moc"
