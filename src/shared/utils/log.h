// The system's tagged log lines go to the debug console (stderr) through here, so tests can capture them.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace qvl {

class Log {
public:
    using Sink = std::function<void(const QString &line)>;

    // Writes one line (the caller's text already starts with its tag).
    static void line(const QString &text);

    // Replaces where lines go; an empty sink restores stderr. Returns the previous sink.
    static Sink setSink(Sink sink);
};

// Collects every line written while it lives (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const QStringList &lines() const { return _lines; }
    bool contains(const QString &fragment) const;
    int count(const QString &fragment) const;
    void clear() { _lines.clear(); }

private:
    QStringList _lines;
    Log::Sink _previous;
};

} // namespace qvl
