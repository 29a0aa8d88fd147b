/*
 * Sends plug-in calls through one process-wide messenger: call hands the request to it with a
 * completion callback and suspends until that callback fills the call state, then returns the
 * result or throws ChannelError. listen and unlisten pass straight through and do nothing while no
 * messenger is set.
 */
#include "platform_channel.h"

namespace qvl {

namespace {
ChannelMessenger *&current()
{
    static ChannelMessenger *m = nullptr;
    return m;
}

struct CallState {
    bool done = false;
    bool ok = false;
    QVariant result;
    QString code, message;
    std::coroutine_handle<> waiter;
};

// Holds a plain pointer: the state lives in the calling frame (GCC 12 mishandles temporaries with
// destructors inside co_await expressions).
struct CallAwaiter {
    CallState *state;
    // If the messenger answered synchronously inside invoke, done is already set and the coroutine
    // goes on without suspending.
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) const { state->waiter = h; }
    void await_resume() const {}
};
} // namespace

void PlatformChannel::setMessenger(ChannelMessenger *messenger) { current() = messenger; }

ChannelMessenger *PlatformChannel::messenger() { return current(); }

QCoro::Task<QVariant> PlatformChannel::call(const QString &channel, const QString &method, const QVariant &args)
{
    ChannelMessenger *m = current();
    if (!m)
        throw ChannelError(QString::fromLatin1(kMissingPlugin), QString::fromUtf8("no channel messenger"));
    // The callback holds its own reference, so the state stays valid whenever the messenger calls
    // it.
    auto state = std::make_shared<CallState>();
    m->invoke(channel, method, args,
              [state](bool ok, const QVariant &result, const QString &code, const QString &message) {
        state->done = true;
        state->ok = ok;
        state->result = result;
        state->code = code;
        state->message = message;
        // Resumes only a coroutine that actually suspended; clearing waiter first keeps a second
        // callback from resuming it again.
        if (auto w = state->waiter) {
            state->waiter = {};
            w.resume();
        }
    });
    CallAwaiter awaiter{state.get()};
    co_await awaiter;
    if (!state->ok)
        throw ChannelError(state->code, state->message);
    co_return state->result;
}

int PlatformChannel::listen(const QString &channel, EventListener listener)
{
    ChannelMessenger *m = current();
    return m ? m->addEventListener(channel, std::move(listener)) : 0;
}

void PlatformChannel::unlisten(int id)
{
    if (ChannelMessenger *m = current())
        m->removeEventListener(id);
}

} // namespace qvl
