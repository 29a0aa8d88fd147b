/*
 * Registers one handler on the url_opener channel. "launch" parses the argument map's "url"
 * strictly and answers with whether the desktop services opened it. Any other method, and any
 * invalid address, is answered with an error instead.
 */
#include "url_opener_plugin.h"

#include <QDesktopServices>
#include <QUrl>

void UrlOpenerPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar)
{
    auto *messenger = qvl::messengerOf(registrar);
    if (!messenger)
        return;
    messenger->setMethodHandler(QStringLiteral("qvl/url_opener"),
                                [](const QString &method, const QVariant &args, qvl::ChannelResult result) {
        if (method != QLatin1String("launch")) {
            result.error(QString::fromLatin1(qvl::kNotImplemented), method);
            return;
        }
        // A missing or non-string "url" yields an empty string, which QUrl reports as invalid, so
        // it ends at invalid_url.
        const QUrl url(args.toMap().value(QStringLiteral("url")).toString(), QUrl::StrictMode);
        if (!url.isValid()) {
            result.error(QStringLiteral("invalid_url"), QStringLiteral("invalid address"));
            return;
        }
        result.success(QDesktopServices::openUrl(url));
    });
}
