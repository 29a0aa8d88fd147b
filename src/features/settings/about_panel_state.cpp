/*
 * Backs the about panel. The version text is read on the first turn of the event loop after
 * construction. Clearing the chat cache runs as a coroutine, and the clearing flag guards it and
 * is shown to the panel.
 */
#include "about_panel_state.h"

#include "shared/utils/app_version.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/toast.h"

#include <QPointer>
#include <QTimer>

namespace qvl {

AboutPanelState::AboutPanelState(QObject *parent) : QObject(parent)
{
    // Read once the panel is shown; it says "读取中…" until then.
    QTimer::singleShot(0, this, [this] { loadVersion(); });
}

void AboutPanelState::loadVersion()
{
    try {
        _versionText = AppVersion::read().text();
    } catch (const std::exception &) {
        // If the version cannot be read, the panel shows "未知" rather than staying on "读取中…".
        _versionText = QStringLiteral("未知");
    }
    emit versionTextChanged();
}

QCoro::Task<void> AboutPanelState::runClearCache()
{
    // A second request while a clear is running does nothing, so only one clear runs at a time.
    if (_clearing)
        co_return;
    // The panel may be destroyed while the clear is awaited. In that case self becomes null and
    // the flag is left alone.
    QPointer<AboutPanelState> self(this);
    _clearing = true;
    emit clearingChanged();
    try {
        co_await ChatLocalCache::to().clearAll();
        Toast::success(QString::fromUtf8("聊天缓存已清除（不影响登录状态）"));
    } catch (const std::exception &e) {
        Toast::error(QString::fromUtf8("清除失败：") + QString::fromUtf8(e.what()));
    }
    if (self) {
        _clearing = false;
        emit clearingChanged();
    }
}

} // namespace qvl
