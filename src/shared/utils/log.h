// The system's tagged log lines go to the debug console (stderr) through here, so tests can capture them.
// Lines are gathered in a buffer and written in one piece at the end of the event-loop turn that logged
// them, before an error report and at exit, so a busy stream (a line per realtime frame) does not pay a
// system call per line. The order of the lines is kept.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <initializer_list>

namespace qvl {

class Log {
public:
    using Sink = std::function<void(const QString &line)>;

    // Writes one line (the caller's text already starts with its tag).
    static void line(const QString &text);
    // Writes one line given as pieces: with no sink installed they go straight into the buffer, with no
    // string built for them; nothing at all happens when nobody takes lines.
    static void line(std::initializer_list<QStringView> parts);
    // Builds the line only when someone takes it: Log::lineWith([&] { return ...; }).
    template <class Build> static void lineWith(Build &&build)
    {
        if (wanted())
            line(build());
    }

    // Whether a line goes anywhere: a sink is installed, or the debug console is open (a Windows program
    // started without a console has none).
    static bool wanted();

    // Writes what is buffered now (at the end of each event-loop turn, before an error report, at exit).
    static void flush();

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
