// Named channels between the application module and the native plug-ins.
//
// A plug-in serves one channel: it answers method calls (a method name and a QVariant argument) with a
// result or an error, asynchronously, and sends events back on the same channel. The module calls methods
// and listens to events. The engine owns the one messenger; this header is shared by the engine, the
// plug-ins and the module, so it holds only an abstract interface.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace qvl {

// Answers one method call exactly once: either success or error.
struct ChannelResult {
    std::function<void(const QVariant &)> success;
    std::function<void(const QString &code, const QString &message)> error;
};

using MethodHandler = std::function<void(const QString &method, const QVariant &arguments, ChannelResult result)>;
using EventListener = std::function<void(const QString &event, const QVariant &payload)>;
// ok = the call was answered with success; otherwise errorCode/errorMessage say why.
using CallDone = std::function<void(bool ok, const QVariant &result, const QString &errorCode,
                                    const QString &errorMessage)>;

// Error code when no plug-in serves the channel or the method.
inline constexpr const char *kMissingPlugin = "missing_plugin";
inline constexpr const char *kNotImplemented = "not_implemented";

class ChannelMessenger {
public:
    virtual ~ChannelMessenger() = default;

    // Plug-in side: serve a channel (replaces an earlier handler; an empty handler removes it).
    virtual void setMethodHandler(const QString &channel, MethodHandler handler) = 0;
    // Plug-in side: send an event to every listener of the channel, synchronously, in listening order.
    virtual void sendEvent(const QString &channel, const QString &event, const QVariant &payload) = 0;

    // Module side: call a method. `done` runs in a later turn of the event loop, never inside the call.
    virtual void invoke(const QString &channel, const QString &method, const QVariant &arguments, CallDone done) = 0;
    // Module side: listen to the channel's events; returns an id for removeEventListener.
    virtual int addEventListener(const QString &channel, EventListener listener) = 0;
    virtual void removeEventListener(int id) = 0;
    virtual bool hasHandler(const QString &channel) const = 0;
};

} // namespace qvl
