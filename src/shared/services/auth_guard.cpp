/*
 * Handles account-restriction answers by logging them and showing a warning toast, throttled on
 * the monotonic clock.
 */
#include "auth_guard.h"

#include "shared/services/registry.h"
#include "shared/services/toast.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"

namespace qvl {

AuthGuard &AuthGuard::to() { return Registry::to<AuthGuard>(); }

void AuthGuard::handle(qint64 code, const std::optional<QString> &message)
{
    try {
        Log::line(QStringLiteral("⚠️ [AuthGuard] 账号受限: code=") + QString::number(code) + QStringLiteral(" msg=") +
                  message.value_or(QStringLiteral("(空)")));
        const qint64 now = Clock::current().monotonicMs();
        // Only the first call in a 3000 ms window shows a toast. Later calls are logged but
        // dropped, and they do not move the window, because the time is stored only after this
        // check.
        if (_lastToastAtMs && now - *_lastToastAtMs < 3000)
            return;
        _lastToastAtMs = now;
        // A missing or blank message falls back to the general restriction text; otherwise the
        // message is shown trimmed.
        const QString text = message && !message->trimmed().isEmpty() ? message->trimmed()
                                                                       : QStringLiteral("账号使用受限，部分功能暂不可用");
        Toast::warning(text);
    } catch (...) {
        // A guard that fails would change what the caller receives.
    }
}

} // namespace qvl
