/*
 * Declares the engine's concrete messenger: method handlers in a hash keyed by channel, listeners
 * in a map keyed by id, and a context object whose thread and event loop carry every answer to
 * invoke.
 */
#pragma once

#include "qvl_channel.h"

#include <QHash>
#include <QObject>
#include <map>

namespace qvl {

// The engine's messenger: one per view controller, on the UI thread.
class ChannelMessengerImpl : public ChannelMessenger {
public:
    explicit ChannelMessengerImpl(QObject *context) : _context(context) {}

    void setMethodHandler(const QString &channel, MethodHandler handler) override;
    void sendEvent(const QString &channel, const QString &event, const QVariant &payload) override;
    void invoke(const QString &channel, const QString &method, const QVariant &arguments, CallDone done) override;
    int addEventListener(const QString &channel, EventListener listener) override;
    void removeEventListener(int id) override;
    bool hasHandler(const QString &channel) const override { return _handlers.contains(channel); }

private:
    // Not owned; answers are posted to it, so they run in its thread.
    QObject *_context;
    QHash<QString, MethodHandler> _handlers;
    std::map<int, std::pair<QString, EventListener>> _listeners;
    // Starts at 1 and only grows, so an id is not handed out twice and map order follows the order
    // of listening.
    int _nextListener = 1;
};

} // namespace qvl
