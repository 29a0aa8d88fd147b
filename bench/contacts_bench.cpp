// The contacts search field with 5,000 friends, as the user waits for it: the real contacts page (module,
// controller, list model, tiles and letter sections, rendered) from each keystroke in its search field to
// the frame that shows the filtered list, against a plain ListView filtered over the same names by a
// QSortFilterProxyModel, with a field of its own, in a window of the same size under the same renderer.
// The figure is the CPU the process spends per keystroke (all threads; the wall time is printed beside it).
// Then the controller's own work per keystroke (the match over its index and the letter groups) against a
// plain case-insensitive substring filter over the same names, without a view.
//   contacts_bench [runs] [--display :N]
#include "app/shell_tabs.h"
#include "bench_display.h"
#include "bench_timing.h"
#include "core/session_bootstrap.h"
#include "features/contacts/contact_display.h"
#include "features/contacts/contact_list_model.h"
#include "features/contacts/contact_search_index.h"
#include "module_harness.h"
#include "shared/utils/log.h"
#include "social_routes.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <cstdio>

using namespace qvl;
using namespace qvl::test;
using namespace qvl::bench;

namespace {

constexpr int kFriends = 5000;
volatile qsizetype sink = 0;

// The friends: Chinese and Latin nicknames, some without one, every tenth with a remark.
void makeFriends(QList<ImContact> &contacts, QMap<qint64, QString> &remarks)
{
    const QStringList latin{QStringLiteral("Alice"), QStringLiteral("bob"),   QStringLiteral("Carol"),
                            QStringLiteral("dave"),  QStringLiteral("Erin"),  QStringLiteral("frank"),
                            QStringLiteral("Grace"), QStringLiteral("heidi"), QStringLiteral("Ivan")};
    const QStringList chinese{QStringLiteral("张伟"), QStringLiteral("王芳"), QStringLiteral("李娜"),
                              QStringLiteral("刘洋"), QStringLiteral("陈静")};
    for (int i = 0; i < kFriends; ++i) {
        ImContact c;
        c.userId = 10000 + i;
        c.isOnline = i % 7 == 0;
        if (i % 3 == 0)
            c.nickname = chinese.at(i % chinese.size()) + QString::number(i);
        else if (i % 17 != 0)
            c.nickname = latin.at(i % latin.size()) + QLatin1Char(' ') + QString::number(i);
        if (i % 10 == 0)
            remarks.insert(c.userId, QStringLiteral("同事 ") + QString::number(i));
        contacts.append(c);
    }
}

// Typing "alice 4" and taking it back, then an id and taking it back: every keystroke changes the list.
struct Key {
    int key;
    QString text;
};
QList<Key> keystrokes()
{
    QList<Key> out;
    for (const QString &word : {QStringLiteral("alice 4"), QStringLiteral("10042")}) {
        for (QChar ch : word)
            out.append({ch == QLatin1Char(' ') ? int(Qt::Key_Space) : int(ch.toUpper().unicode()), QString(ch)});
        for (int i = 0; i < word.size(); ++i)
            out.append({Qt::Key_Backspace, QString()});
    }
    return out;
}

void send(QQuickWindow *window, const Key &k)
{
    QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier, k.text);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, k.key, Qt::NoModifier, k.text);
    QCoreApplication::sendEvent(window, &release);
}

// Turns the event loop until the window has swapped a frame (the list's change is made while the key is
// delivered, so the next frame shows it).
void untilNextFrame(QQuickWindow *window)
{
    bool swapped = false;
    {
        const OnFrames watch(window, [&] { swapped = true; });
        turnUntil([&] { return swapped; }, QDeadlineTimer(10000));
    }
    if (!swapped) {
        std::fprintf(stderr, "no frame after a keystroke in %s\n", qPrintable(window->objectName()));
        std::exit(1);
    }
}

void untilQuiet(QQuickWindow *window, int quietMs = 300)
{
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    const OnFrames watch(window, [&] { sinceFrame.restart(); });
    turnUntil([&] { return sinceFrame.elapsed() >= quietMs; }, QDeadlineTimer(10000));
}

struct Typed {
    double cpuUs = 0;
    double wallUs = 0;
};

// The keystrokes into the field, each timed to its frame; checks that the list changed. The field's window
// is shown on top and made the active one first, and the other side's window is hidden meanwhile, so that
// no frame of it falls into this side's figure.
Typed type(QQuickWindow *window, QQuickWindow *other, QQuickItem *field, QQuickItem *list, const QList<Key> &keys)
{
    Typed t;
    other->hide();
    window->show();
    window->raise();
    window->requestActivate();
    field->forceActiveFocus();
    if (!waitFor([&] { return window->isActive() && field->hasActiveFocus(); })) {
        std::fprintf(stderr, "the search field of %s did not take the keys\n", qPrintable(window->objectName()));
        std::exit(1);
    }
    untilQuiet(window);
    const int before = list->property("count").toInt();
    int changed = 0;
    for (const Key &k : keys) {
        const int count = list->property("count").toInt();
        QElapsedTimer wall;
        wall.start();
        const double c0 = processCpuUs();
        send(window, k);
        untilNextFrame(window);
        t.cpuUs += processCpuUs() - c0;
        t.wallUs += double(wall.nsecsElapsed()) / 1e3;
        changed += list->property("count").toInt() != count ? 1 : 0;
    }
    if (changed < keys.size() / 2 || list->property("count").toInt() != before) {
        std::fprintf(stderr, "the keystrokes did not filter the list (%d of %d changed it)\n", changed, int(keys.size()));
        std::exit(1);
    }
    return t;
}

const char *kPlainView = R"(
import QtQuick
import QtQuick.Controls
Item {
    id: root
    required property var rows
    property alias field: field
    property alias list: list
    anchors.fill: parent
    TextField {
        id: field
        x: 10; y: 10; width: 280
        placeholderText: "搜索"
        onTextEdited: root.rows.setFilterFixedString(text)
    }
    ListView {
        id: list
        y: 56; width: 300; height: parent.height - 56
        clip: true
        reuseItems: true
        // As every list of the client's: with a current row, a filtered list that reuses its rows draws a
        // frame after frame while nothing changes (its current row is taken back and laid out again).
        currentIndex: -1
        model: root.rows
        delegate: Item {
            id: row
            required property string display
            width: ListView.view.width
            height: 58
            Rectangle {
                x: 14; width: 36; height: 36; radius: 18
                anchors.verticalCenter: parent.verticalCenter
                color: "#2A3A4C"
                Text { anchors.centerIn: parent; text: row.display.charAt(0); color: "white"; font.pixelSize: 15 }
            }
            Text {
                x: 60; width: parent.width - 74
                anchors.verticalCenter: parent.verticalCenter
                text: row.display; elide: Text.ElideRight; font.pixelSize: 14; color: "white"
            }
        }
    }
}
)";

// The controller's work without a view (the figures of the search index), printed after the page's.
void modelFigures(const QList<ImContact> &contacts, const QMap<qint64, QString> &remarks)
{
    QStringList names;
    for (const ImContact &c : contacts)
        names << ContactDisplay::name(c, remarks);
    const QStringList keys{QStringLiteral("a"),       QStringLiteral("al"),  QStringLiteral("ali"),
                           QStringLiteral("alic"),    QStringLiteral("alice"), QStringLiteral("alice "),
                           QStringLiteral("alice 4"), QStringLiteral("张"),  QStringLiteral("10042")};
    const ContactSearchIndex index(contacts, remarks);
    const double rules = bestOf(7, 20, [&] {
        for (const QString &q : keys) {
            const ContactSearchIndex::Match m = index.match(q);
            sink = sink + ContactSearchIndex::contactsAt(contacts, m.visible).size() +
                   ContactSearchIndex::groupsOf(contacts, m.groups).size();
        }
    });
    ContactListModel model;
    const double withRows = bestOf(7, 20, [&] {
        for (const QString &q : keys) {
            const ContactSearchIndex::Match m = index.match(q);
            model.replaceRows(ContactListModel::rowsOf(contacts, index, m.groups, 0));
            sink = sink + model.rowCount();
        }
    });
    const double indexing = bestOf(7, 5, [&] { sink = sink + ContactSearchIndex(contacts, remarks).size(); });
    const double plain = bestOf(7, 20, [&] {
        for (const QString &q : keys) {
            QStringList out;
            for (const QString &n : names)
                if (n.contains(q, Qt::CaseInsensitive))
                    out.append(n);
            sink = sink + out.size();
        }
    });
    const int n = int(keys.size());
    std::printf("without a view: the controller's filter and letter groups %.0f us per keystroke, a plain substring "
                "filter %.0f us, ratio %.2f (target <= 3)%s; with the list model's rows replaced %.0f us; the index, "
                "built once per list or remarks change, %.0f us\n",
                rules / n, plain / n, rules / plain, rules / plain > 3 ? " MISSED" : "", withRows / n, indexing);
}

} // namespace

int main(int argc, char **argv)
{
    keepFreedMemory();
    TestEnv::prepareProcess();
    const QString display = useDisplayFrom(argc, argv);
    QGuiApplication app(argc, argv);
    const int runs = runsAndSizes(argc, argv, {}).runs;
    std::printf("%s\n", qPrintable(rendererOf(display)));

    QList<ImContact> contacts;
    QMap<qint64, QString> remarks;
    makeFriends(contacts, remarks);

    TestEnv env;
    BackendFake fake;
    if (!fake.start() || !env.writeSessionToken())
        return 1;
    fake.recording = false;
    fake.route("GET", "/app/user/getInfo", FakeReply::ok({{"userId", 100}, {"userName", "我"}, {"avatar", ""}}));
    SocialRoutes social(fake);
    FakeJson friends = FakeJson::array();
    for (const ImContact &c : contacts)
        friends.push_back(SocialRoutes::contact(c.userId, c.nickname, c.isOnline));
    social.lists["/im/friends"] = friends;
    for (auto it = remarks.begin(); it != remarks.end(); ++it)
        social.remarks.insert(it.key(), it.value());

    Log::setSink([](const QString &) {});
    ModuleHarness h(env);
    h.baseUrl = fake.baseUrl();
    h.wsUrl = fake.wsUrl();
    if (!h.start() || !h.showAndWaitForFrame() || !waitFor([&] { return h.find("appShell") != nullptr; }) ||
        !waitFor([&] { return SessionEvents::instance().generation() > 0; }))
        return 1;
    ShellTabs::to().go(2);
    if (!waitFor([&] { return h.find("contactList") && h.find("contactList")->property("count").toInt() == kFriends; }, 30000)) {
        std::fprintf(stderr, "the contacts page did not list the friends\n");
        return 1;
    }
    QQuickItem *list = h.find("contactList");
    QQuickItem *field = h.find("contactSearch");

    // The plain side: the names in the page's order.
    auto *pageRows = list->property("model").value<QAbstractItemModel *>();
    const int nameRole = pageRows->roleNames().key("name");
    QStringList names;
    for (int r = 0; r < pageRows->rowCount(); ++r)
        names << pageRows->index(r, 0).data(nameRole).toString();
    QStringListModel source(names);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&source);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QQuickWindow plainWindow;
    plainWindow.setObjectName(QStringLiteral("the plain window"));
    h.window->setObjectName(QStringLiteral("the contacts page"));
    plainWindow.resize(h.window->size());
    plainWindow.setColor(QColor(0x0B, 0x16, 0x22));
    QQmlComponent c(h.engine.get());
    c.setData(kPlainView, QUrl(QStringLiteral("qrc:/bench/PlainContacts.qml")));
    std::unique_ptr<QObject> plainRoot(c.createWithInitialProperties({{"rows", QVariant::fromValue<QObject *>(&proxy)}}));
    if (!plainRoot) {
        std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
        return 1;
    }
    auto *plainItem = qobject_cast<QQuickItem *>(plainRoot.get());
    plainItem->setParentItem(plainWindow.contentItem());
    plainWindow.show();
    auto *plainField = plainRoot->property("field").value<QQuickItem *>();
    auto *plainList = plainRoot->property("list").value<QQuickItem *>();
    untilNextFrame(&plainWindow);

    const QList<Key> keys = keystrokes();
    std::vector<double> ratios, wallRatios, ourCosts, plainCosts;
    for (int run = 0; run < runs; ++run) {
        // Alternating which side goes first.
        Typed ours, plain;
        if (run % 2 == 0) {
            ours = type(h.window.get(), &plainWindow, field, list, keys);
            plain = type(&plainWindow, h.window.get(), plainField, plainList, keys);
        } else {
            plain = type(&plainWindow, h.window.get(), plainField, plainList, keys);
            ours = type(h.window.get(), &plainWindow, field, list, keys);
        }
        const int n = int(keys.size());
        ratios.push_back(ours.cpuUs / plain.cpuUs);
        wallRatios.push_back(ours.wallUs / plain.wallUs);
        ourCosts.push_back(ours.cpuUs / n);
        plainCosts.push_back(plain.cpuUs / n);
        std::printf("run %d: keystroke to painted list %.0f us CPU (%.0f us wall); plain filtered ListView %.0f us CPU "
                    "(%.0f us wall); ratio %.2f\n",
                    run + 1, ours.cpuUs / n, ours.wallUs / n, plain.cpuUs / n, plain.wallUs / n, ours.cpuUs / plain.cpuUs);
        std::fflush(stdout);
    }
    std::printf("contacts keystroke to painted list, %d friends: ratio min %.2f median %.2f max %.2f over %d runs (target "
                "<= 1.5)%s; %.0f us against %.0f us CPU per keystroke; wall time ratio median %.2f\n",
                kFriends, *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                *std::max_element(ratios.begin(), ratios.end()), int(ratios.size()), median(ratios) > 1.5 ? " MISSED" : "",
                median(ourCosts), median(plainCosts), median(wallRatios));
    modelFigures(contacts, remarks);
    return 0;
}
