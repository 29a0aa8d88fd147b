/*
 * Builds the shell's six tab rows from a fixed table and keeps two columns live: the selected flag
 * follows the ShellTabs index, and the badge text follows BadgeService counts for the chat and
 * notice tabs. The constructor reads the current index and badge counts first, then connects to
 * both services, so rows start correct and then change only through updateRow. Each row's
 * controller is a plain function, called only when QML asks for the current tab's controller.
 */
#include "shell_tab_model.h"

#include "core/badge_text.h"
#include "features/chat/chat_controllers.h"
#include "features/contacts/contacts_controllers.h"
#include "features/feed/feed_controllers.h"
#include "features/mine/mine_controller.h"
#include "features/notice/notice_center.h"
#include "features/settings/about_panel_state.h"
#include "shared/services/registry.h"
#include "shell_tabs.h"

#include <QJSEngine>

namespace qvl {

namespace {
// Each getter runs only when currentController is called for its tab, not when the table is built.
QObject *feedController() { return FeedControllers::create(nullptr, nullptr)->feed(); }
QObject *chatController() { return ChatControllers::create(nullptr, nullptr)->list(); }
QObject *contactsController() { return ContactsControllers::instance().contacts(); }
QObject *mineController() { return MineControllers::create(nullptr, nullptr)->mine(); }
QObject *noticeController() { return NoticeCenter::instance().controller(); }
QObject *settingsController()
{
    // The about panel state comes from the registry, found or put there now, and is kept in C++
    // ownership so the QML engine does not delete it.
    auto *about = Registry::findOrPut<AboutPanelState>();
    QJSEngine::setObjectOwnership(about, QJSEngine::CppOwnership);
    return about;
}
} // namespace

QList<ShellTab> ShellTabModel::table()
{
    using K = BadgeService::Kind;
    const QUrl settings(QStringLiteral("qrc:/qt/qml/Quorvel/features/settings/SettingsPage.qml"));
    const QUrl contacts(QStringLiteral("qrc:/qt/qml/Quorvel/features/contacts/ContactsPage.qml"));
    const QUrl notices(QStringLiteral("qrc:/qt/qml/Quorvel/features/notice/NoticePage.qml"));
    const QUrl chat(QStringLiteral("qrc:/qt/qml/Quorvel/features/chat/ChatPage.qml"));
    const QUrl mine(QStringLiteral("qrc:/qt/qml/Quorvel/features/mine/MinePage.qml"));
    const QUrl feed(QStringLiteral("qrc:/qt/qml/Quorvel/features/feed/FeedPage.qml"));
    // Each row's index equals its position and keyOf uses it as the row key, so updateRow(index)
    // reaches the same row that titleFor(index) names.
    return {
        {0, QStringLiteral("首页"), QStringLiteral("home"), QStringLiteral("home"), feed, {}, {}, false, feedController},
        {1, QStringLiteral("聊天"), QStringLiteral("chat"), QStringLiteral("chat"), chat, K::ChatUnread, {}, false,
         chatController},
        {2, QStringLiteral("通讯录"), QStringLiteral("contacts"), QStringLiteral("contacts"), contacts, {}, {}, false,
         contactsController},
        {3, QStringLiteral("我的"), QStringLiteral("person"), QStringLiteral("person"), mine, {}, {}, false, mineController},
        {4, QStringLiteral("通知"), QStringLiteral("bell"), QStringLiteral("bell"), notices, K::NoticeUnread, {}, false,
         noticeController},
        {5, QStringLiteral("设置"), QStringLiteral("settings"), QStringLiteral("settings"), settings, {}, {}, false,
         settingsController},
    };
}

QStringList ShellTabModel::tabLabels()
{
    QStringList labels;
    for (const ShellTab &tab : table())
        labels << tab.label;
    return labels;
}

QString ShellTabModel::badgeText(qint64 count) { return BadgeText::of(count); }

QString ShellTabModel::titleFor(int index)
{
    const QStringList labels = tabLabels();
    // An out-of-range index gives an empty title, which AppShellState skips; index 1 gives
    // "Quorvel PC · 聊天".
    if (index < 0 || index >= labels.size())
        return {};
    return QStringLiteral("Quorvel PC · ") + labels.at(index);
}

ShellTabModel::ShellTabModel(QObject *parent) : ListModel(parent)
{
    _tabs = &ShellTabs::findOrCreate();
    BadgeService &badges = BadgeService::findOrCreate();
    QList<ShellTab> rows = table();
    // _selected remembers the row last marked, so onIndexChanged can clear it without scanning
    // every row.
    _selected = _tabs->index();
    for (ShellTab &tab : rows) {
        tab.selected = tab.index == _selected;
        if (tab.badgeKind)
            tab.badge = badgeText(badges.count(*tab.badgeKind));
    }
    resetRows(rows);
    connect(_tabs, &ShellTabs::indexChanged, this, &ShellTabModel::onIndexChanged);
    connect(&badges, &BadgeService::countChanged, this, &ShellTabModel::onCountChanged);
}

// Reads 0 once the ShellTabs instance is gone, since the QPointer is then null.
int ShellTabModel::currentIndex() const { return _tabs ? _tabs->index() : 0; }

QUrl ShellTabModel::currentPage() const
{
    const ShellTab *tab = find(currentIndex());
    return tab ? tab->page : QUrl();
}

QObject *ShellTabModel::currentController() const
{
    const ShellTab *tab = find(currentIndex());
    // Null when the index has no row or the row has no controller function.
    return tab && tab->controller ? tab->controller() : nullptr;
}

void ShellTabModel::select(int index)
{
    if (_tabs)
        _tabs->go(index);
}

void ShellTabModel::onIndexChanged()
{
    const int now = currentIndex();
    // Clears the old row before marking the new one; if both indexes are the same, that row ends
    // up selected.
    updateRow(_selected, [](ShellTab &t) { t.selected = false; }, {SelectedRole});
    updateRow(now, [](ShellTab &t) { t.selected = true; }, {SelectedRole});
    _selected = now;
    emit currentChanged();
}

void ShellTabModel::onCountChanged(BadgeService::Kind kind, qint64 count)
{
    const QString text = badgeText(count);
    // Only rows of the changed kind whose text differs are updated, so a count moving from 120 to
    // 150 stays "99+" and emits nothing.
    for (const ShellTab &tab : rows())
        if (tab.badgeKind == kind && tab.badge != text)
            updateRow(tab.index, [&](ShellTab &t) { t.badge = text; }, {BadgeRole});
}

QVariant ShellTabModel::roleData(const ShellTab &tab, int role) const
{
    switch (role) {
    case LabelRole:
        return tab.label;
    case IconRole:
        return tab.icon;
    case SelectedIconRole:
        return tab.selectedIcon;
    case PageRole:
        return tab.page;
    case BadgeRole:
        return tab.badge;
    case SelectedRole:
        return tab.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> ShellTabModel::recordRoleNames() const
{
    // The names QML delegates use for each role; iconName and selectedIconName read the icon
    // fields.
    return {{LabelRole, "label"},     {IconRole, "iconName"}, {SelectedIconRole, "selectedIconName"},
            {PageRole, "page"},       {BadgeRole, "badge"}, {SelectedRole, "selected"}};
}

} // namespace qvl
