// The real chat page for the chat view benchmarks: the module started as the screen tests start it, signed
// in over the backend fake, the chat tab shown, conversations with cached messages; the backend runs in a
// thread of its own, as a server runs elsewhere, so the UI thread's time is the client's alone. Beside it
// the reference: a plain ListView of text rows in a window of the same size, under the same renderer and
// render loop. The two sides are measured in turn, each in the window on top, the other hidden, and the
// event loop sleeps while a side waits for its frame (turnUntil), so a wait is never counted as work.
#pragma once

#include "app/shell_tabs.h"
#include "bench_display.h"
#include "core/session_bootstrap.h"
#include "fake_conversations.h"
#include "features/chat/message_list_model.h"
#include "module_harness.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/storage_service.h"
#include "shared/utils/log.h"

#include <functional>
#include <cstdlib>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QAbstractListModel>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <ctime>

#include <QCoro/QCoroTask>

namespace qvl::bench {

using namespace qvl::test;

constexpr qint64 kSelf = 7;


inline QString messageText(int i) { return QStringLiteral("你好，今天下午三点开会，记得带上资料，别忘了 %1").arg(i); }

// Messages [first, first + count) of a conversation with the partner, oldest first: message i was sent
// (kNewest - i) seconds before the newest, which is a minute old.
constexpr int kNewest = 100000;
inline QList<ImMessage> history(const QString &cid, qint64 partner, int first, int count)
{
    static const qint64 nowUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    QList<ImMessage> out;
    out.reserve(count);
    for (int i = first; i < first + count; ++i) {
        ImMessage m;
        m.id = QStringLiteral("%1_m%2").arg(cid).arg(i);
        m.conversationId = cid;
        m.senderId = i % 2 ? kSelf : partner;
        m.receiverId = i % 2 ? partner : kSelf;
        m.content = messageText(i);
        m.status = 3;
        m.createdAt = nowUs - 60000000LL - qint64(kNewest - i) * 1000000;
        out.append(m);
    }
    return out;
}

// The backend fake in its own thread. Routes are set before start().
class ThreadedBackend {
public:
    ThreadedBackend() : fake(new BackendFake), im(*fake) {}
    ~ThreadedBackend()
    {
        if (thread.isRunning()) {
            QMetaObject::invokeMethod(fake, [f = fake] { delete f; }, Qt::BlockingQueuedConnection);
            thread.quit();
            thread.wait();
        } else {
            delete fake;
        }
    }
    bool start()
    {
        fake->moveToThread(&thread);
        thread.start();
        bool ok = false;
        QMetaObject::invokeMethod(fake, [&] { ok = fake->start(); }, Qt::BlockingQueuedConnection);
        return ok;
    }
    void push(const FakeJson &frame) { pushText(QString::fromStdString(frame.dump())); }
    void pushText(const QString &text)
    {
        QMetaObject::invokeMethod(fake, [f = fake, text] { f->push(text); }, Qt::QueuedConnection);
    }
    // CPU time the backend's thread has used, microseconds: taken out of the process's figures.
    double cpuUs()
    {
        if (!clockKnown) {
            pthread_t id{};
            QMetaObject::invokeMethod(fake, [&id] { id = pthread_self(); }, Qt::BlockingQueuedConnection);
            clockKnown = pthread_getcpuclockid(id, &clock) == 0;
        }
        return clockKnown ? clockUs(clock) : 0;
    }
    QThread thread;
    BackendFake *fake;
    FakeConversations im;

private:
    clockid_t clock{};
    bool clockKnown = false;
};

// The reference rows: text in a vector.
class PlainRows : public QAbstractListModel {
public:
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(rows.at(index.row())) : QVariant();
    }
    void reset(QStringList texts)
    {
        beginResetModel();
        rows = std::move(texts);
        endResetModel();
    }
    void append(const QString &text)
    {
        beginInsertRows({}, int(rows.size()), int(rows.size()));
        rows.append(text);
        endInsertRows();
    }
    QStringList rows;
};

// A plain ListView of text rows over PlainRows, at the end, in its own window of the chat page's size.
class ReferenceView {
public:
    explicit ReferenceView(QQmlEngine *engine, QSize size)
    {
        window.resize(size);
        QQmlComponent c(engine);
        c.setData(R"(
import QtQuick
ListView {
    anchors.fill: parent
    clip: true
    reuseItems: true
    // Kept at the newest: when rows come and when their heights are known.
    onCountChanged: positionViewAtEnd()
    onContentHeightChanged: positionViewAtEnd()
    delegate: Text { width: ListView.view.width; padding: 12; wrapMode: Text.Wrap; textFormat: Text.PlainText; text: model.display }
}
)",
                  QUrl(QStringLiteral("qrc:/bench/Reference.qml")));
        QObject *o = c.createWithInitialProperties({{"model", QVariant::fromValue<QObject *>(&rows)}});
        if (!o) {
            std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
            std::exit(1);
        }
        list = qobject_cast<QQuickItem *>(o);
        list->setParentItem(window.contentItem());
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] { ++frames; });
        window.show();
    }
    ~ReferenceView() { delete list; }
    void hide() { window.hide(); }
    PlainRows rows;
    QQuickWindow window;
    QQuickItem *list = nullptr;
    int frames = 0;
};

// Turns the event loop until done() holds after a frame of the window was shown.
inline void untilFrameShows(QQuickWindow *window, const std::function<bool()> &done, const char *what = "the newest message")
{
    bool shown = false;
    {
        // On the threaded render loop the frame is swapped on the render thread, and the check runs on this one.
        const OnFrames check(window, [&] {
            if (!shown)
                shown = done();
        });
        turnUntil([&] { return shown; }, QDeadlineTimer(30000));
    }
    if (!shown) {
        std::fprintf(stderr, "%s was not shown in time\n", what);
        std::exit(1);
    }
}

// Turns the event loop until the windows have drawn no frame for quietMs (a scroll bar fading out, a
// spinner stopping), so that one side's leftovers are not timed with the other side.
inline void untilQuiet(std::initializer_list<QQuickWindow *> windows, int quietMs = 300)
{
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    std::vector<std::unique_ptr<OnFrames>> watching;
    for (QQuickWindow *w : windows)
        watching.push_back(std::make_unique<OnFrames>(w, [&] { sinceFrame.restart(); }));
    turnUntil([&] { return sinceFrame.elapsed() >= quietMs; }, QDeadlineTimer(10000));
}

// Puts the window a side is measured in on top and active, as the window the user looks at: the other
// side's window is hidden meanwhile, so neither side is measured while covered or covering.
inline void bringUp(QQuickWindow *window)
{
    window->show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) // which has no stacking to change
        window->raise();
    window->requestActivate();
    turnUntil([&] { return window->isExposed() && window->isActive(); }, QDeadlineTimer(3000));
}

// The CPU time so far of the calling (UI) thread and of the whole process but the backend's thread,
// microseconds.
struct CpuSpent {
    double ui = 0;
    double process = 0;
};
inline CpuSpent cpuSpent(ThreadedBackend &backend) { return {threadCpuUs(), processCpuUs() - backend.cpuUs()}; }
inline CpuSpent operator-(const CpuSpent &a, const CpuSpent &b) { return {a.ui - b.ui, a.process - b.process}; }

// True when the list shows its newest row (count rows, at the bottom): the last row of a list laid out
// from the top, row 0 of one laid out from the bottom.
inline bool showsNewest(QQuickItem *list, int count)
{
    if (!list || !list->isVisible() || list->property("count").toInt() != count || !list->property("atYEnd").toBool())
        return false;
    // The enum reads as its key's name.
    const bool fromBottom = list->property("verticalLayoutDirection").toString() == QLatin1String("BottomToTop");
    QQuickItem *newest = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, newest), Q_ARG(int, fromBottom ? 0 : count - 1));
    return newest && newest->isVisible();
}

// The chat page signed in over the threaded backend, with the conversations' cached messages.
class ChatPageFixture {
public:
    // partners: the conversations (with users 11, 12, ...); cached: messages cached per conversation.
    bool start(int conversations, int cached)
    {
        QList<FakeJson> list;
        for (int i = 0; i < conversations; ++i)
            list << FakeConversations::single(kSelf, 11 + i, QStringLiteral("好友%1").arg(i + 1));
        backend.im.setConversations(list);
        for (int i = 0; i < conversations; ++i) {
            // The server's newest page is what the cache holds already.
            const QString cid = FakeConversations::singleId(kSelf, 11 + i);
            const QList<ImMessage> newest = history(cid, 11 + i, kNewest - 20, 20);
            QList<FakeJson> page;
            for (int k = int(newest.size()) - 1; k >= 0; --k) {
                FakeJson m = FakeConversations::message(newest[k].id, cid, newest[k].senderId, newest[k].content,
                                                        QStringLiteral("TEXT"), *newest[k].createdAt / 1000);
                m["status"] = 3;
                page << m;
            }
            backend.im.setMessages(cid, page);
        }
        backend.fake->route("GET", "/app/user/getInfo",
                            FakeReply::ok({{"userId", kSelf}, {"userName", "me"}, {"avatar", ""}}));
        if (!backend.start() || !env.writeSessionToken())
            return false;
        // The log's lines are the client's work as much as anything, but not what the benchmark prints.
        Log::setSink([](const QString &) {});
        h = std::make_unique<ModuleHarness>(env);
        h->baseUrl = backend.fake->baseUrl();
        h->wsUrl = backend.fake->wsUrl();
        if (!h->start() || !h->showAndWaitForFrame() || !waitFor([&] { return h->find("appShell") != nullptr; }))
            return false;
        StorageService::to().saveUserId(kSelf);
        if (!waitFor([] { return StorageService::to().userId() == kSelf; }) ||
            !waitFor([] { return SessionEvents::instance().generation() == 1; }))
            return false;
        for (int i = 0; i < conversations; ++i) {
            const QString cid = FakeConversations::singleId(kSelf, 11 + i);
            QCoro::waitFor(ChatLocalCache::to().cacheMessages(cid, history(cid, 11 + i, kNewest - cached, cached)));
        }
        ShellTabs::to().go(1);
        return waitFor([&] {
            return h->find("chatPage") != nullptr &&
                   h->find("tile_" + FakeConversations::singleId(kSelf, 11 + conversations - 1)) != nullptr;
        });
    }
    // Opens the conversation with that partner as a click on its tile does.
    void select(qint64 partner)
    {
        QObject *chat = h->find("chatPage")->property("controller").value<QObject *>();
        QMetaObject::invokeMethod(chat, "selectById", Q_ARG(QString, FakeConversations::singleId(kSelf, partner)));
    }
    QQuickItem *messageList() const { return h->find("messageList"); }
    // The open conversation's controller.
    QObject *detail() const
    {
        QObject *state = h->find("chatPage")->property("state_").value<QObject *>();
        return state->property("detail").value<QObject *>();
    }
    // The read marks the backend received for the conversation with that partner.
    int readMarks(qint64 partner)
    {
        int n = 0;
        const QString path = QStringLiteral("/im/messages/%1/read").arg(FakeConversations::singleId(kSelf, partner));
        QMetaObject::invokeMethod(backend.fake, [&] { n = int(backend.fake->requestsTo(path).size()); },
                                  Qt::BlockingQueuedConnection);
        return n;
    }

    TestEnv env;
    ThreadedBackend backend;
    std::unique_ptr<ModuleHarness> h;
};

} // namespace qvl::bench
