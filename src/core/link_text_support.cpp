/*
 * Link handling for the views. Text formatting and selection are passed on to Linkify and
 * TextBounds, and opening goes through openExternalUrl, which asks the platform channel's
 * url_opener to launch the address. openLink reports failures as toasts, while openQuietlyTask
 * drops them.
 */
#include "link_text_support.h"

#include "core/text_bounds.h"
#include "shared/services/network_error_text.h"
#include "shared/services/platform_channel.h"
#include "shared/services/toast.h"
#include "shared/utils/linkify.h"
#include "shared/utils/log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantMap>

namespace qvl {

QCoro::Task<bool> openExternalUrl(const QUrl &url)
{
    // Checked on the display form of the URL; a refused one answers false without calling the
    // channel.
    if (!Linkify::isOpenable(url.toString())) {
        Toast::error(QString::fromUtf8("这个链接不能打开"));
        co_return false;
    }
    QVariantMap args;
    // The channel gets the fully encoded form, so spaces or non-ASCII characters arrive
    // percent-encoded.
    args.insert(QString::fromUtf8("url"), url.toString(QUrl::FullyEncoded));
    const QVariant answer = co_await PlatformChannel::call(QString::fromUtf8("qvl/url_opener"),
                                                           QString::fromUtf8("launch"), args);
    // The plug-in's answer converted to bool; a null answer counts as false.
    co_return answer.toBool();
}

QString LinkTextSupport::richText(const QString &text, const QString &linkColor) const
{
    return Linkify::toRichText(text, linkColor);
}

bool LinkTextSupport::hasLink(const QString &text) const
{
    // True at the first link segment; text with no link segment answers false.
    for (const auto &s : Linkify::split(text))
        if (s.isLink)
            return true;
    return false;
}

QString LinkTextSupport::shownText(const QString &text) const { return TextBounds::block(text); }

QString LinkTextSupport::shownLine(const QString &text) const { return TextBounds::line(text); }

QString LinkTextSupport::selectedText(const QString &text, int start, int end) const
{
    return TextBounds::selected(text, start, end);
}

void LinkTextSupport::copyToClipboard(const QString &text) const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// The task is started and not awaited, so its failures show only as toasts.
void LinkTextSupport::open(const QString &link) const { openLink(link); }

QCoro::Task<void> LinkTextSupport::openLink(QString link)
{
    // A refused address gets the same toast as in openExternalUrl, before any parsing.
    if (!Linkify::isOpenable(link)) {
        Toast::error(QString::fromUtf8("这个链接不能打开"));
        co_return;
    }
    try {
        const QUrl url(link.trimmed(), QUrl::StrictMode);
        if (!url.isValid()) {
            Log::line(QStringLiteral("⚠️ [Link] 地址无法解析: ") + url.errorString());
            // Thrown so the catch below shows the shared invalid-address text; the parser's own
            // message goes only to the log.
            throw std::runtime_error(NetworkErrorText::invalidAddress().toStdString());
        }
        co_await openExternalUrl(url);
    } catch (const std::exception &e) {
        Toast::error(QString::fromUtf8("打开链接失败：") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> LinkTextSupport::openQuietlyTask(QString address)
{
    try {
        const QUrl url(address.trimmed(), QUrl::StrictMode);
        // Both checks must pass or nothing happens; any exception from opening is dropped by the
        // catch-all.
        if (url.isValid() && Linkify::isOpenable(address))
            co_await openExternalUrl(url);
    } catch (...) {
    }
}

} // namespace qvl
