// The module's side of the named plug-in channels: awaitable method calls and event listeners.
#pragma once

#include "qvl_channel.h"

#include <QString>
#include <QVariant>
#include <coroutine>
#include <memory>
#include <stdexcept>

#include <QCoro/QCoroTask>

namespace qvl {

class ChannelError : public std::runtime_error {
public:
    ChannelError(const QString &code, const QString &message)
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()), code(code), message(message) {}
    QString code;
    QString message;
};

class PlatformChannel {
public:
    static void setMessenger(ChannelMessenger *messenger);
    static ChannelMessenger *messenger();

    // Calls a method; throws ChannelError when the plug-in answers an error or is missing.
    static QCoro::Task<QVariant> call(const QString &channel, const QString &method, const QVariant &args = {});
    // Listens to a channel's events; returns an id (0 without a messenger).
    static int listen(const QString &channel, EventListener listener);
    static void unlisten(int id);
};

// A scoped listener: removed when destroyed.
class ChannelSubscription {
public:
    ChannelSubscription() = default;
    ChannelSubscription(const QString &channel, EventListener listener)
        : _id(PlatformChannel::listen(channel, std::move(listener))) {}
    ~ChannelSubscription() { reset(); }
    ChannelSubscription(const ChannelSubscription &) = delete;
    ChannelSubscription &operator=(ChannelSubscription &&o) noexcept
    {
        reset();
        _id = o._id;
        o._id = 0;
        return *this;
    }
    void reset()
    {
        if (_id)
            PlatformChannel::unlisten(_id);
        _id = 0;
    }
    bool active() const { return _id != 0; }

private:
    int _id = 0;
};

} // namespace qvl
