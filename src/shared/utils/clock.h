// Every timer and every "now" of the services and controllers goes through the current clock: production
// uses QTimer and the system clocks (a monotonic clock for intervals); tests install a ManualClock that
// advances virtual time and fires due timers in order.
#pragma once

#include <QDateTime>
#include <QtGlobal>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>

namespace qvl {

class Clock {
public:
    virtual ~Clock() = default;

    // The clock in use; the system clock unless a test installed another.
    static Clock &current();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void install(Clock *clock);

    virtual qint64 nowUs() const = 0;        // wall clock, microseconds since the epoch
    virtual qint64 monotonicMs() const = 0;  // for intervals: never goes back
    // Runs fn once after delayMs on the UI thread; returns an id for cancel (never 0).
    virtual quint64 schedule(qint64 delayMs, std::function<void()> fn) = 0;
    virtual void cancel(quint64 id) = 0;

    // Wall clock as a local QDateTime (milliseconds).
    QDateTime nowLocal() const;

    // Unique per clock object ever made: tells a replaced clock from a new one at the same address.
    quint64 serial() const { return _serial; }

private:
    const quint64 _serial = nextSerial();
    static quint64 nextSerial();
};

// A one-shot or periodic timer on the current clock; cancelled when destroyed.
class Timer {
public:
    Timer() = default;
    explicit Timer(std::function<void()> fn) : _fn(std::move(fn)) {}
    ~Timer();
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    void setCallback(std::function<void()> fn) { _fn = std::move(fn); }
    void start(qint64 intervalMs, bool repeat = false);
    void stop();
    bool isActive() const { return _id != 0; }
    qint64 interval() const { return _interval; }

private:
    void fire();
    std::function<void()> _fn;
    quint64 _id = 0;
    quint64 _clockSerial = 0; // the clock the pending run is scheduled on
    quint64 _run = 0;         // counts starts and stops: a run of an older start never fires
    qint64 _interval = 0;
    bool _repeat = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// co_await qvl::sleepMs(100): resumes after the delay on the current clock.
struct SleepAwaiter {
    qint64 ms;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};
inline SleepAwaiter sleepMs(qint64 ms) { return SleepAwaiter{ms}; }

// Virtual time for tests: nothing moves until advance().
class ManualClock : public Clock {
public:
    explicit ManualClock(qint64 startWallUs = 1714552200000000LL /* 2024-05-01T08:30:00Z */);
    ~ManualClock() override;

    qint64 nowUs() const override { return _wallUs; }
    qint64 monotonicMs() const override { return _monoMs; }
    quint64 schedule(qint64 delayMs, std::function<void()> fn) override;
    void cancel(quint64 id) override;

    // Moves time forward, firing every timer that falls due, in due order (ties in scheduling order).
    void advance(qint64 ms);
    // Fires the timers already due (delay 0) without moving time.
    void flush() { advance(0); }
    void setWallUs(qint64 us) { _wallUs = us; }
    int pendingTimers() const { return int(_timers.size()); }
    // Delay until the next timer, or -1.
    qint64 nextDueInMs() const;

private:
    struct Key {
        qint64 due;
        quint64 seq;
        bool operator<(const Key &o) const { return due != o.due ? due < o.due : seq < o.seq; }
    };
    std::map<Key, std::pair<quint64, std::function<void()>>> _timers;
    qint64 _wallUs;
    qint64 _monoMs = 1000000;
    quint64 _next = 1;
};

} // namespace qvl
