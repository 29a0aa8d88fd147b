/*
 * Keeps one method handler per channel and an id-ordered map of event listeners. A call runs the
 * channel's handler at once, but every answer, the missing-plugin error included, is posted to the
 * context object and reaches `done` in a later turn of the event loop. Events, by contrast, reach
 * their listeners synchronously inside sendEvent. A removed handler only affects later calls.
 */
#include "channel_messenger.h"

#include <QMetaObject>
#include <QPointer>
#include <memory>

namespace qvl {

void ChannelMessengerImpl::setMethodHandler(const QString &channel, MethodHandler handler)
{
    if (handler)
        _handlers.insert(channel, std::move(handler));
    else
        _handlers.remove(channel);
}

void ChannelMessengerImpl::sendEvent(const QString &channel, const QString &event, const QVariant &payload)
{
    // Copy first: a listener may add or remove listeners.
    std::vector<std::pair<int, EventListener>> targets;
    for (auto &[id, entry] : _listeners)
        if (entry.first == channel)
            targets.emplace_back(id, entry.second);
    // A listener removed by an earlier listener during this dispatch is skipped; one added during
    // it waits for the next event. Ids only grow, so map order is listening order.
    for (auto &[id, listener] : targets)
        if (_listeners.count(id))
            listener(event, payload);
}

void ChannelMessengerImpl::invoke(const QString &channel, const QString &method, const QVariant &arguments,
                                  CallDone done)
{
    // If the context object is gone when an answer arrives, post drops it and `done` never runs.
    QPointer<QObject> context = _context;
    auto post = [context](std::function<void()> fn) {
        if (context)
            QMetaObject::invokeMethod(context.data(), std::move(fn), Qt::QueuedConnection);
    };
    // The handler is copied out of the hash, so it stays alive even if it replaces or removes
    // itself during the call.
    auto handler = _handlers.value(channel);
    if (!handler) {
        post([done, channel]() {
            done(false, {}, QString::fromLatin1(kMissingPlugin),
                 QStringLiteral("No implementation found for channel %1").arg(channel));
        });
        return;
    }
    // Shared by both callbacks and all their copies: only the first of success or error is posted,
    // and any later answer is ignored.
    auto answered = std::make_shared<bool>(false);
    ChannelResult result;
    result.success = [post, done, answered](const QVariant &value) {
        if (*answered)
            return;
        *answered = true;
        post([done, value]() { done(true, value, {}, {}); });
    };
    result.error = [post, done, answered](const QString &code, const QString &message) {
        if (*answered)
            return;
        *answered = true;
        post([done, code, message]() { done(false, {}, code, message); });
    };
    handler(method, arguments, std::move(result));
}

int ChannelMessengerImpl::addEventListener(const QString &channel, EventListener listener)
{
    const int id = _nextListener++;
    _listeners.emplace(id, std::make_pair(channel, std::move(listener)));
    return id;
}

void ChannelMessengerImpl::removeEventListener(int id) { _listeners.erase(id); }

} // namespace qvl
