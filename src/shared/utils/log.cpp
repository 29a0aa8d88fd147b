#include "log.h"

#include <QStringList>
#include <cstdio>

namespace qvl {

namespace {
Log::Sink &sink()
{
    static Log::Sink s;
    return s;
}
} // namespace

void Log::line(const QString &text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    std::fprintf(stderr, "%s\n", utf8.constData());
    std::fflush(stderr);
}

Log::Sink Log::setSink(Sink s)
{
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
