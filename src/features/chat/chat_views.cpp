/*
 * Builds the gift panel's balance and total texts and the conversation menu's labels, and carries
 * out a message row's copy and video actions. The ChatViews invokables take a balanceKnown flag
 * plus a number, and known() turns that pair into the optional that GiftPanelDisplay works on.
 * Totals come from GiftRules::totalOf, and the video opener is a coroutine that turns every
 * failure into an error toast.
 */
#include "features/chat/chat_views.h"

#include "core/desktop_shortcuts.h"
#include "core/link_text_support.h"
#include "features/chat/gift_rules.h"
#include "shared/services/network_error_text.h"
#include "shared/services/toast.h"
#include "shared/utils/log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>
#include <QVariantMap>
#include <stdexcept>

namespace qvl {

QString GiftPanelDisplay::balanceText(std::optional<qint64> balance, bool failed)
{
    // A known balance wins over the failed flag; an unknown balance that has not failed gives an
    // empty text.
    if (balance)
        return QStringLiteral("余额 ") + QString::number(*balance);
    return failed ? QStringLiteral("余额加载失败") : QString();
}

QString GiftPanelDisplay::totalText(qint64 price, qint64 currencyType, qint64 count, std::optional<qint64> balance)
{
    const qint64 total = GiftRules::totalOf(price, count);
    // Without a balance the unit is named, currency type 2 as 钻石 and any other value as 金币; with a
    // balance the unit is left out. Example: if totalOf gives 30 and the balance is 20, the text
    // is "合计 30（余额 20） · 余额不足".
    if (!balance)
        return QStringLiteral("合计 ") + QString::number(total) + QLatin1Char(' ') +
               (currencyType == 2 ? QStringLiteral("钻石") : QStringLiteral("金币"));
    QString text = QStringLiteral("合计 ") + QString::number(total) + QStringLiteral("（余额 ") +
                   QString::number(*balance) + QStringLiteral("）");
    if (*balance < total)
        text += QStringLiteral(" · 余额不足");
    return text;
}

bool GiftPanelDisplay::isShort(qint64 price, qint64 count, std::optional<qint64> balance)
{
    // An unknown balance is never reported as short.
    return balance && *balance < GiftRules::totalOf(price, count);
}

QString GiftPanelDisplay::confirmTitle(const QString &name)
{
    return QStringLiteral("送出「") + name + QStringLiteral("」");
}

static std::optional<qint64> known(bool balanceKnown, qint64 balance)
{
    // The balance number is ignored whenever balanceKnown is false.
    return balanceKnown ? std::optional<qint64>(balance) : std::nullopt;
}

QString ChatViews::giftBalanceText(bool balanceKnown, qint64 balance, bool balanceFailed) const
{
    return GiftPanelDisplay::balanceText(known(balanceKnown, balance), balanceFailed);
}

QString ChatViews::giftTotalText(qint64 price, int currencyType, int count, bool balanceKnown, qint64 balance) const
{
    return GiftPanelDisplay::totalText(price, currencyType, count, known(balanceKnown, balance));
}

bool ChatViews::giftTotalShort(qint64 price, int count, bool balanceKnown, qint64 balance) const
{
    return GiftPanelDisplay::isShort(price, count, known(balanceKnown, balance));
}

QString ChatViews::pinLabel(bool pinned) const
{
    return pinned ? QStringLiteral("取消置顶") : QStringLiteral("置顶会话");
}

QString ChatViews::muteLabel(bool muted) const
{
    return muted ? QStringLiteral("取消免打扰") : QStringLiteral("消息免打扰");
}

QString ChatViews::deleteQuestion(const QString &name) const
{
    return QStringLiteral("确定删除与「") + name + QStringLiteral("」的会话吗？\n聊天记录将从会话列表移除。");
}

bool ChatViews::isSendKey(int key, int modifiers, bool composing) const
{
    // An open composition rules out a send first; of the modifiers, only the Shift bit is passed
    // on.
    return !composing && DesktopShortcuts::isSendKey(key, (modifiers & Qt::ShiftModifier) != 0);
}

QString ChatViews::highlight(const QString &before, const QString &match, const QString &after,
                             const QColor &color) const
{
    // Each part is HTML-escaped before the tags are added, so a < or & in the text shows as
    // itself; newlines become <br> to keep their breaks in styled text. color.name() gives the
    // #rrggbb form.
    const auto escaped = [](const QString &text) { return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")); };
    return escaped(before) + QStringLiteral("<font color=\"") + color.name() + QStringLiteral("\"><b>") + escaped(match) +
           QStringLiteral("</b></font>") + escaped(after);
}

void ChatViews::copyText(const QString &text) const
{
    // An empty text returns before any toast.
    if (text.isEmpty())
        return;
    // The clipboard pointer is checked because it can be null.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    Toast::success(QStringLiteral("已复制"));
}

void ChatViews::listenVoice() const { Toast::info(QStringLiteral("请在手机上收听语音消息")); }

QCoro::Task<void> ChatViews::openVideoTask(QString address)
{
    try {
        // The trimmed address is parsed in strict mode, so a malformed address is reported invalid
        // rather than tolerantly repaired.
        const QUrl url(address.trimmed(), QUrl::StrictMode);
        if (!url.isValid()) {
            Log::line(QStringLiteral("⚠️ [ChatViews] 视频地址无法解析: ") + url.errorString());
            // The parse error goes only to the log; the user sees the invalid-address text through
            // the catch below, the same path as any failure of openExternalUrl.
            throw std::runtime_error(NetworkErrorText::invalidAddress().toStdString());
        }
        // Anything but http and https is refused there with "这个链接不能打开".
        co_await openExternalUrl(url);
    } catch (const std::exception &e) {
        // Every std::exception ends here, so nothing leaves the coroutine; openVideo does not keep
        // the task.
        Toast::error(QStringLiteral("打开视频失败：") + QString::fromUtf8(e.what()));
    }
}

} // namespace qvl
