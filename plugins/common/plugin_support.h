// What every plug-in needs from its registrar.
#pragma once

#include "qvl_channel.h"
#include "qvl_engine.h"

#include <QRect>
#include <QVariantMap>

#if defined(_WIN32)
#define QVL_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define QVL_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace qvl {

inline ChannelMessenger *messengerOf(QvlPluginRegistrarRef registrar)
{
    return static_cast<ChannelMessenger *>(QvlPluginRegistrarGetMessenger(registrar));
}

// The answer of a channel whose role the platform does not offer.
inline constexpr const char *kUnsupported = "unsupported";
inline constexpr const char *kUnsupportedMessage = "not supported on this platform";

// Serves the channel by answering every call with the "unsupported" error.
inline void serveUnsupported(ChannelMessenger *messenger, const QString &channel)
{
    if (!messenger)
        return;
    messenger->setMethodHandler(channel, [](const QString &, const QVariant &, ChannelResult result) {
        result.error(QString::fromLatin1(kUnsupported), QString::fromLatin1(kUnsupportedMessage));
    });
}

inline QVariantMap rectToMap(const QRect &r)
{
    return {{QStringLiteral("x"), r.x()}, {QStringLiteral("y"), r.y()},
            {QStringLiteral("width"), r.width()}, {QStringLiteral("height"), r.height()}};
}

} // namespace qvl
