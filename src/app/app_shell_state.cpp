#include "app_shell_state.h"

#include "core/desktop_shortcuts.h"
#include "features/chat/chat_controllers.h"
#include "features/contacts/contacts_controllers.h"
#include "shared/services/shell_layers.h"
#include "shared/services/window_control.h"
#include "shared/utils/log.h"

#include <QTimer>

namespace qvl {

namespace {

QCoro::Task<void> setTitleLogged(QString title)
{
    try {
        co_await WindowControl::setTitle(title);
    } catch (const std::exception &e) {
        Log::line(QString::fromUtf8("⚠️ [AppShell] 设置窗口标题失败: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

AppShellState::AppShellState(QObject *parent) : QObject(parent), _tabs(this)
{
    // The conversation list comes with the shell, as the notices do: the chat entry's badge counts from
    // the first frame, not from the first visit of the chat tab. It belongs to the shell's route.
    ChatControllers::create(nullptr, nullptr)->list();
    // So do the friend requests: "新的朋友" counts the pending ones, and a pushed request shows its toast,
    // before the dialog was ever opened.
    ContactsControllers::instance().friendRequests()->load();
    connect(&_tabs, &ShellTabModel::currentChanged, this, &AppShellState::onIndexChanged);
}

bool AppShellState::handleKey(int key, int modifiers, bool autoRepeat)
{
    // A page over the shell (the mall) keeps the keys from the tabs under it.
    if (autoRepeat || ShellLayers::instance().shown())
        return false;
    if (_shortcutKey && key == _shortcutKey && (modifiers & Qt::ControlModifier))
        return true; // acted on as a shortcut already
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (DesktopShortcuts::isSearchKey(key, ctrl)) {
        emit searchRequested();
        return true;
    }
    if (!ctrl)
        return false;
    const auto index = DesktopShortcuts::tabIndexFor(key, modifiers & Qt::KeypadModifier);
    if (!index || *index >= _tabs.rowCount())
        return false;
    _tabs.select(*index);
    return true;
}

void AppShellState::handleShortcut(int key)
{
    if (!handleKey(key, Qt::ControlModifier, false))
        return;
    _shortcutKey = key;
    QTimer::singleShot(0, this, [this] { _shortcutKey = 0; });
}

void AppShellState::onIndexChanged()
{
    const QString title = ShellTabModel::titleFor(_tabs.currentIndex());
    if (!title.isEmpty())
        setTitleLogged(title);
}

} // namespace qvl
