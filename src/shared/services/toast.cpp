/*
 * Shows one in-app toast at a time. Toast maps a kind to a color and an icon and hands them to
 * InAppToast::show, which bumps a shared generation and calls attempt. attempt waits for ToastHost
 * to report itself mounted, polling every 50 ms, then writes the toast into the host singleton and
 * arms the one dismiss timer for durationMs. If the host stays unready, attempt logs and gives up.
 * The view reads the host's properties, which all change together under toastChanged.
 */
#include "toast.h"

#include "shared/utils/clock.h"
#include "shared/utils/log.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <memory>

namespace qvl {

namespace {
// One timer serves every toast, so a new show must stop it before rearming; the pointer is never
// freed, so it lives for the process.
Timer &dismissTimer()
{
    static Timer *t = new Timer;
    return *t;
}
// Each show gets a generation; a newer show or a reset makes older retries stop.
quint64 &generation()
{
    static quint64 g = 0;
    return g;
}

// Arguments are taken by value so the scheduled lambda owns its copies. Retries run while count <
// 20: that makes 20 checks with 19 waits of 50 ms, about 950 ms in all.
void attempt(quint64 gen, int count, QString message, QColor color, QString icon)
{
    // A retry from an older show or a reset ends here silently.
    if (gen != generation())
        return;
    try {
        ToastHost &host = ToastHost::instance();
        if (host.isReady()) {
            // Stopped before inserting so the previous toast's timer cannot remove the new one
            // early.
            dismissTimer().stop();
            if (!host.insert(message, color, icon))
                return;
            dismissTimer().setCallback([] { InAppToast::dismiss(); });
            dismissTimer().start(Toast::durationMs(message));
            return;
        }
        if (count < 20) {
            Clock::current().schedule(50, [=]() { attempt(gen, count + 1, message, color, icon); });
            return;
        }
        Log::line(QStringLiteral("[InAppToast] overlay 重试 %1 次仍不可用（ToastHost 就绪=%2），降级到 NativeToast: \"%3\"")
                      .arg(count)
                      .arg(host.isReady() ? QStringLiteral("true") : QStringLiteral("false"), message));
    } catch (const std::exception &e) {
        Log::line(QStringLiteral("[InAppToast] 异常（已吞掉）: ") + QString::fromUtf8(e.what()));
    }
}
} // namespace

// Exact matches only; any other title, including an empty one, gives info.
ToastKind Toast::kindForTitle(const QString &title)
{
    if (title == QStringLiteral("成功"))
        return ToastKind::success;
    if (title == QStringLiteral("错误") || title == QStringLiteral("失败"))
        return ToastKind::error;
    if (title == QStringLiteral("警告"))
        return ToastKind::warning;
    return ToastKind::info;
}

QColor Toast::colorOf(ToastKind kind)
{
    switch (kind) {
    case ToastKind::success: return QColor::fromRgba(0xFF4CD07D);
    case ToastKind::error: return QColor::fromRgba(0xFFFF6B6B);
    case ToastKind::warning: return QColor::fromRgba(0xFFFFB74D);
    case ToastKind::info: break;
    }
    return QColor::fromRgba(0xFF6FA8FF);
}

QString Toast::iconOf(ToastKind kind)
{
    switch (kind) {
    case ToastKind::success: return QStringLiteral("done");
    case ToastKind::error: return QStringLiteral("error");
    case ToastKind::warning: return QStringLiteral("warning");
    case ToastKind::info: break;
    }
    return QStringLiteral("info");
}

// Example: a 20-unit message gives 1600 + 900 = 2500 ms; at 32 units, 3040 is capped to 3000.
int Toast::durationMs(const QString &message) { return int(std::min<qint64>(3000, 1600 + 45LL * message.size())); }

static void showKind(ToastKind kind, const QString &message)
{
    InAppToast::show(message, Toast::colorOf(kind), Toast::iconOf(kind));
}

void Toast::success(const QString &m) { showKind(ToastKind::success, m); }
void Toast::error(const QString &m) { showKind(ToastKind::error, m); }
void Toast::warning(const QString &m) { showKind(ToastKind::warning, m); }
void Toast::info(const QString &m) { showKind(ToastKind::info, m); }
void Toast::show(const QString &title, const QString &m) { showKind(kindForTitle(title), m); }

ToastHost &ToastHost::instance()
{
    static ToastHost *h = new ToastHost; // lives for the process
    return *h;
}

// The QML singleton factory hands out the same process-wide instance; CppOwnership keeps the JS
// engine from deleting it.
ToastHost *ToastHost::create(QQmlEngine *, QJSEngine *)
{
    ToastHost *h = &instance();
    QJSEngine::setObjectOwnership(h, QJSEngine::CppOwnership);
    return h;
}

void ToastHost::setMounted(bool mounted) { _mounted = mounted; }

// Always succeeds and replaces any current toast. The serial rises on each insert, so two
// identical toasts in a row still differ.
bool ToastHost::insert(const QString &message, const QColor &color, const QString &icon)
{
    _has = true;
    _message = message;
    _color = color;
    _icon = icon;
    ++_serial;
    emit toastChanged();
    return true;
}

// Does nothing when empty, so no needless toastChanged is emitted.
void ToastHost::remove()
{
    if (!_has)
        return;
    _has = false;
    emit toastChanged();
}

void InAppToast::show(const QString &message, const QColor &color, const QString &icon)
{
    // Pre-increment makes this call the newest generation, so earlier pending retries see a
    // mismatch and stop.
    attempt(++generation(), 1, message, color, icon);
}

void InAppToast::dismiss()
{
    dismissTimer().stop();
    ToastHost::instance().remove();
}

void InAppToast::resetForTests()
{
    // Bumped first so retries still queued on the clock end without showing anything.
    ++generation();
    dismiss();
    ToastHost::instance().setMounted(false);
}

} // namespace qvl
