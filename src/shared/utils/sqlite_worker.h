// The SQLite worker of the local caches: one connection on one thread of its own, jobs run in the order
// they are posted, statements the worker keeps for its connection, and the helpers the jobs use (exec,
// statements with bound values, transactions). A coroutine awaits a job with SqliteOnWorker and resumes
// on the UI thread.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include <sqlite3.h>

namespace qvl {

// A statement failed, or the database could not be opened.
class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SqliteWorker {
public:
    using Job = std::function<void(sqlite3 *&db)>;

    SqliteWorker() : _thread([this] { loop(); }) {}

    ~SqliteWorker()
    {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _cv.notify_one();
        _thread.join(); // what was queued still runs: writes are not lost
        for (const auto &[sql, statement] : _kept)
            sqlite3_finalize(statement);
        if (_db)
            sqlite3_close(_db);
    }

    // A statement prepared once and kept for the connection (the frequent reads); on the worker thread only.
    // Whoever steps it resets it.
    sqlite3_stmt *kept(sqlite3 *db, const char *sql)
    {
        sqlite3_stmt *&statement = _kept[sql];
        if (!statement && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            statement = nullptr;
            _kept.erase(sql);
            throw SqliteError(std::string(sql) + ": " + sqlite3_errmsg(db));
        }
        return statement;
    }

    void post(Job job)
    {
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
        }
        _cv.notify_one();
    }

    // Lives on the UI thread: results are handed back through it.
    QObject *home() { return &_home; }

private:
    void loop()
    {
        while (true) {
            Job job;
            {
                std::unique_lock lock(_mutex);
                _cv.wait(lock, [this] { return _stop || !_jobs.empty(); });
                if (_jobs.empty())
                    return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            job(_db);
        }
    }

    QObject _home;
    std::mutex _mutex;
    std::condition_variable _cv;
    std::deque<Job> _jobs;
    bool _stop = false;
    sqlite3 *_db = nullptr;
    std::map<std::string, sqlite3_stmt *> _kept;
    std::thread _thread;
};


// co_await SqliteOnWorker<R>(worker, fn): runs fn on the worker thread, resumes on the thread of the
// worker's home (the UI thread). The job's state is shared: the compiler may copy the awaiter where it is
// awaited, and a copy must not copy what the job holds (a batch of rows to write). What fn holds is
// released on the worker once the result is handed back, so a large batch is not freed on the UI thread.
template <class R> class SqliteOnWorker {
public:
    SqliteOnWorker(SqliteWorker &worker, std::function<R(sqlite3 *&)> fn) : _worker(&worker), _state(std::make_shared<State>())
    {
        _state->fn = std::move(fn);
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        QObject *home = _worker->home();
        _worker->post([state = _state, h, home](sqlite3 *&db) {
            try {
                state->result.emplace(state->fn(db));
            } catch (...) {
                state->error = std::current_exception();
            }
            auto fn = std::move(state->fn); // the UI thread reads only the result and the error from here on
            QMetaObject::invokeMethod(home, [h] { h.resume(); }, Qt::QueuedConnection);
        });
    }
    R await_resume()
    {
        if (_state->error)
            std::rethrow_exception(_state->error);
        return std::move(*_state->result);
    }

private:
    struct State {
        std::function<R(sqlite3 *&)> fn;
        std::optional<R> result;
        std::exception_ptr error;
    };
    SqliteWorker *_worker;
    std::shared_ptr<State> _state;
};

// The result of a job that gives nothing back.
struct SqliteDone {};

namespace sqlite {

[[noreturn]] inline void fail(sqlite3 *db, const char *what)
{
    throw SqliteError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

// Runs SQL without results.
inline void exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string message = std::string(sql) + ": " + (err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        throw SqliteError(message);
    }
}

// One transaction; rolled back when the body throws.
template <class F> void inTransaction(sqlite3 *db, F body)
{
    exec(db, "BEGIN IMMEDIATE");
    try {
        body();
        exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace sqlite

// A prepared statement: finalized when done, or reset when the worker keeps it.
class SqliteStatement {
public:
    SqliteStatement(sqlite3 *db, const char *sql) : _db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &_s, nullptr) != SQLITE_OK)
            sqlite::fail(db, sql);
    }
    // A statement the worker keeps: reset when done, not finalized.
    SqliteStatement(sqlite3 *db, sqlite3_stmt *kept) : _db(db), _s(kept), _kept(true) {}
    ~SqliteStatement()
    {
        if (!_kept) {
            sqlite3_finalize(_s);
            return;
        }
        sqlite3_reset(_s);
        sqlite3_clear_bindings(_s);
    }
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    SqliteStatement &bind(int i, const std::string &text)
    {
        if (sqlite3_bind_text(_s, i, text.data(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            sqlite::fail(_db, "bind");
        return *this;
    }
    SqliteStatement &bind(int i, qint64 n)
    {
        if (sqlite3_bind_int64(_s, i, n) != SQLITE_OK)
            sqlite::fail(_db, "bind");
        return *this;
    }
    // true while a row is there
    bool step()
    {
        const int rc = sqlite3_step(_s);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        sqlite::fail(_db, "step");
    }
    void run()
    {
        while (step()) {
        }
        sqlite3_reset(_s);
        sqlite3_clear_bindings(_s);
    }
    qint64 intAt(int col) const { return sqlite3_column_int64(_s, col); }
    // A TEXT column; none for another storage class.
    std::optional<std::string> textAt(int col) const
    {
        const auto view = textView(col);
        return view ? std::optional<std::string>(std::string(*view)) : std::nullopt;
    }
    // The same, valid until the next step.
    std::optional<std::string_view> textView(int col) const
    {
        if (sqlite3_column_type(_s, col) != SQLITE_TEXT)
            return std::nullopt;
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(_s, col));
        return std::string_view(p, size_t(sqlite3_column_bytes(_s, col)));
    }

private:
    sqlite3 *_db;
    sqlite3_stmt *_s = nullptr;
    bool _kept = false;
};

} // namespace qvl
