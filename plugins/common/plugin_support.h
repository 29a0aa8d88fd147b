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

inline QVariantMap rectToMap(const QRect &r)
{
    return {{QStringLiteral("x"), r.x()}, {QStringLiteral("y"), r.y()},
            {QStringLiteral("width"), r.width()}, {QStringLiteral("height"), r.height()}};
}

} // namespace qvl
