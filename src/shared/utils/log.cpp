#include "log.h"

#include "shared/utils/utf8_decoder.h"

#include <QCoreApplication>
#include <QStringEncoder>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qvl {

namespace {
Log::Sink &sink()
{
    static Log::Sink s;
    return s;
}

// Above this the buffer is written at once, whatever the turn: a burst of lines never holds much memory.
constexpr qsizetype kBufferLimit = 64 * 1024;

void flushAtExit();

// The lines not yet written to stderr, in the order they were logged. Any thread may log.
struct Writer {
    std::mutex mutex;
    QByteArray buffer;
    bool flushPosted = false;

    Writer() { buffer.reserve(kBufferLimit + 4096); }

    // Called with the mutex held.
    void writeOut()
    {
        if (buffer.isEmpty())
            return;
        std::fwrite(buffer.constData(), 1, size_t(buffer.size()), stderr);
        std::fflush(stderr);
        buffer.resize(0);
    }

    // Called with the mutex held, after a line was appended.
    void afterAppend()
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (buffer.size() >= kBufferLimit || !app || QCoreApplication::closingDown()) {
            writeOut();
            return;
        }
        if (!flushPosted) {
            flushPosted = true;
            // Runs when the event loop next handles its posted events: the end of the turn that logged.
            QMetaObject::invokeMethod(app, [] { Log::flush(); }, Qt::QueuedConnection);
        }
    }

    // Encoded here from UTF-16 (a line per realtime frame comes this way); a lone surrogate takes the
    // encoder's way, with its replacement character.
    void append(QStringView text)
    {
        const qsizetype at = buffer.size();
        const qsizetype n = text.size();
        buffer.resize(at + n * 3 + 1); // three bytes a unit at most (a pair is four for two)
        char *p = buffer.data() + at;
        const char16_t *u = text.utf16();
        for (qsizetype i = 0; i < n;) {
            if (u[i] < 0x80) {
                *p++ = char(u[i++]);
            } else if (!utf8::encodeUnit(u, n, i, p)) {
                QStringEncoder encoder(QStringEncoder::Utf8);
                buffer.resize(at + encoder.requiredSpace(n));
                p = encoder.appendToBuffer(buffer.data() + at, text);
                break;
            }
        }
        buffer.resize(p - buffer.constData());
    }
};

Writer &writer()
{
    static Writer w;
    // Registered once the writer is complete (and its destruction registered), so it runs before the
    // writer goes away.
    static const bool flushesAtExit = std::atexit(flushAtExit) == 0;
    Q_UNUSED(flushesAtExit);
    return w;
}

void flushAtExit() { Log::flush(); }

bool consoleOpen()
{
#ifdef Q_OS_WIN
    const int fd = _fileno(stderr);
    return fd >= 0 && _get_osfhandle(fd) != -1;
#else
    return fcntl(STDERR_FILENO, F_GETFL) != -1;
#endif
}

bool consoleWanted()
{
    static const bool open = consoleOpen();
    return open;
}
} // namespace

bool Log::wanted() { return sink() ? true : consoleWanted(); }

void Log::line(const QString &text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    line({QStringView(text)});
}

void Log::line(std::initializer_list<QStringView> parts)
{
    if (sink()) {
        qsizetype n = 0;
        for (QStringView p : parts)
            n += p.size();
        QString text;
        text.reserve(n);
        for (QStringView p : parts)
            text += p;
        sink()(text);
        return;
    }
    if (!consoleWanted())
        return;
    Writer &w = writer();
    std::lock_guard lock(w.mutex);
    for (QStringView p : parts)
        w.append(p);
    w.buffer.append('\n');
    w.afterAppend();
}

void Log::flush()
{
    Writer &w = writer();
    std::lock_guard lock(w.mutex);
    w.flushPosted = false;
    w.writeOut();
}

Log::Sink Log::setSink(Sink s)
{
    flush(); // what was logged before goes where it was meant to, ahead of the new sink's lines
    Sink previous = std::move(sink());
    sink() = std::move(s);
    return previous;
}

LogCapture::LogCapture()
{
    _previous = Log::setSink([this](const QString &l) {
        _lines.append(l);
        if (qEnvironmentVariableIsSet("QVL_TEST_ECHO_LOG"))
            std::fprintf(stderr, "%s\n", l.toUtf8().constData());
    });
}

LogCapture::~LogCapture() { Log::setSink(std::move(_previous)); }

bool LogCapture::contains(const QString &fragment) const { return count(fragment) > 0; }

int LogCapture::count(const QString &fragment) const
{
    int n = 0;
    for (const QString &l : _lines)
        if (l.contains(fragment))
            ++n;
    return n;
}

} // namespace qvl
