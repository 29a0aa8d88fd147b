/*
 * Maps keys to shell actions: Ctrl+F searches, digit keys 1 to 9 give tab indexes 0 to 8, and
 * unshifted Return or Enter sends. help builds the list of shortcuts shown to users.
 */
#include "desktop_shortcuts.h"

namespace qvl {

std::optional<int> DesktopShortcuts::tabIndexFor(int key, bool)
{
    // The main row and the keypad give the same logical key; 0 has no entry.
    if (key >= Qt::Key_1 && key <= Qt::Key_9)
        return key - Qt::Key_1;
    return std::nullopt;
}

bool DesktopShortcuts::isSearchKey(int key, bool ctrl) { return ctrl && key == Qt::Key_F; }

bool DesktopShortcuts::isSendKey(int key, bool shift)
{
    return !shift && (key == Qt::Key_Return || key == Qt::Key_Enter);
}

QList<ShortcutHint> DesktopShortcuts::help(const QStringList &labels)
{
    QList<ShortcutHint> rows;
    // Lists at most nine tab hints, Ctrl+1 to Ctrl+9, matching the digit keys; six labels give six
    // hints, followed by the three fixed rows.
    for (int i = 0; i < labels.size() && rows.size() < 9; ++i)
        rows.append({QStringLiteral("Ctrl+%1").arg(i + 1), QStringLiteral("切换到「") + labels[i] + QStringLiteral("」")});
    rows.append({QStringLiteral("Enter"), QStringLiteral("发送消息 / 提交评论（Shift+Enter 换行）")});
    rows.append({QStringLiteral("Esc"), QStringLiteral("关闭当前弹窗")});
    rows.append({QStringLiteral("右键会话"), QStringLiteral("置顶 / 免打扰 / 标记已读 / 删除")});
    return rows;
}

} // namespace qvl
