/*
 * Implements the process-wide clock switch, a system clock built on QTimer and QElapsedTimer, the
 * Timer wrapper, the coroutine sleep and the manual test clock. Clock::current returns the
 * installed clock, or else a SystemClock that is never deleted. Each Clock takes a serial from a
 * global counter; Timer records it when scheduling, so stop cancels only on the clock that issued
 * the id. Every scheduled run of a Timer checks two things before firing: a shared alive flag that
 * the destructor clears, and a run counter that each start and stop bumps.
 */
#include "clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

namespace qvl {

namespace {

class SystemClock : public Clock {
public:
    SystemClock() { _mono.start(); }
    qint64 nowUs() const override
    {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    }
    qint64 monotonicMs() const override { return _mono.elapsed(); }
    quint64 schedule(qint64 delayMs, std::function<void()> fn) override
    {
        // Ids start at 1, which leaves 0 free to mean "no pending run" in Timer.
        const quint64 id = _next++;
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        // The handler looks its id up first: a cancelled timer is no longer in the map, so a
        // timeout still queued for it does nothing.
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, fn = std::move(fn)]() {
            auto it = _timers.find(id);
            if (it == _timers.end())
                return;
            it.value()->deleteLater();
            _timers.erase(it);
            fn();
        });
        _timers.insert(id, timer);
        // QTimer takes an int, so the delay is clamped to 0..INT_MAX ms; a negative delay becomes
        // 0.
        timer->start(int(qBound<qint64>(0, delayMs, qint64(std::numeric_limits<int>::max()))));
        return id;
    }
    void cancel(quint64 id) override
    {
        if (QTimer *t = _timers.take(id)) {
            t->stop();
            t->deleteLater();
        }
    }

private:
    QElapsedTimer _mono;
    QHash<quint64, QTimer *> _timers;
    quint64 _next = 1;
};

SystemClock &systemClock()
{
    static SystemClock *c = new SystemClock; // lives for the process
    return *c;
}

Clock *&installed()
{
    static Clock *c = nullptr;
    return c;
}

} // namespace

Clock &Clock::current() { return installed() ? *installed() : systemClock(); }

void Clock::install(Clock *clock) { installed() = clock; }

quint64 Clock::nextSerial()
{
    static quint64 n = 0;
    return ++n;
}

QDateTime Clock::nowLocal() const { return QDateTime::fromMSecsSinceEpoch(nowUs() / 1000); }

Timer::~Timer()
{
    *_alive = false;
    stop();
}

void Timer::start(qint64 intervalMs, bool repeat)
{
    stop();
    _interval = intervalMs;
    _repeat = repeat;
    std::weak_ptr<bool> alive = _alive;
    Clock &clock = Clock::current();
    _clockSerial = clock.serial();
    const quint64 run = ++_run;
    _id = clock.schedule(intervalMs, [this, alive, run]() {
        if (auto a = alive.lock(); a && *a && run == _run)
            fire();
    });
}

void Timer::stop()
{
    if (_id != 0) {
        // Ids are per clock: only the clock the run was scheduled on may be told. When another clock has
        // been installed since (tests), the old one may be gone; its run is ignored when it comes.
        if (Clock::current().serial() == _clockSerial)
            Clock::current().cancel(_id);
        _id = 0;
        ++_run;
    }
}

void Timer::fire()
{
    // The id is cleared before the restart, so the stop inside start does not cancel or invalidate
    // the run that is firing now.
    _id = 0;
    if (_repeat)
        start(_interval, true);
    std::weak_ptr<bool> alive = _alive;
    if (_fn) {
        auto fn = _fn; // the callback may destroy or restart this timer
        fn();
    }
}

void SleepAwaiter::await_suspend(std::coroutine_handle<> h) const
{
    Clock::current().schedule(ms, [h]() { h.resume(); });
}

ManualClock::ManualClock(qint64 startWallUs) : _wallUs(startWallUs) {}

ManualClock::~ManualClock()
{
    if (&Clock::current() == this)
        Clock::install(nullptr);
}

quint64 ManualClock::schedule(qint64 delayMs, std::function<void()> fn)
{
    const quint64 id = _next++;
    // Keys sort by due time and then by id, so timers due at the same moment run in scheduling
    // order; at mono 1000000, a delay of 50 gives due 1000050.
    _timers.emplace(Key{_monoMs + std::max<qint64>(0, delayMs), id}, std::make_pair(id, std::move(fn)));
    return id;
}

void ManualClock::cancel(quint64 id)
{
    for (auto it = _timers.begin(); it != _timers.end(); ++it) {
        if (it->second.first == id) {
            _timers.erase(it);
            return;
        }
    }
}

void ManualClock::advance(qint64 ms)
{
    const qint64 target = _monoMs + std::max<qint64>(0, ms);
    // Bounded so that a timer that keeps scheduling itself at delay 0 cannot hang a test.
    for (int guard = 0; guard < 1000000; ++guard) {
        if (_timers.empty() || _timers.begin()->first.due > target)
            break;
        auto it = _timers.begin();
        const qint64 due = it->first.due;
        auto fn = std::move(it->second.second);
        _timers.erase(it);
        // Both clocks jump to the timer's due time before its callback runs, so the callback sees
        // that "now". A timer the callback schedules can fall due within this same advance.
        _wallUs += (due - _monoMs) * 1000;
        _monoMs = due;
        fn();
    }
    _wallUs += (target - _monoMs) * 1000;
    _monoMs = target;
}

qint64 ManualClock::nextDueInMs() const
{
    return _timers.empty() ? -1 : _timers.begin()->first.due - _monoMs;
}

} // namespace qvl
