#include "error_reporting.h"

#include "shared/utils/app_paths.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"
#include "shared/utils/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QQmlError>

namespace qvl {

namespace {
std::optional<QString> &logPath()
{
    static std::optional<QString> p;
    return p;
}
ErrorReporting::Hook &previousHook()
{
    static ErrorReporting::Hook h;
    return h;
}
} // namespace

ErrorReporting::Hook &ErrorReporting::toolkitHook()
{
    static Hook h;
    return h;
}

std::optional<QString> ErrorReporting::logFile() { return logPath(); }

QCoro::Task<void> ErrorReporting::install(QQmlEngine *engine, const QString &supportDir)
{
    const QString dir = supportDir.isEmpty() ? AppPaths::supportDir() : supportDir;
    if (dir.isEmpty())
        logPath().reset();
    else
        logPath() = QDir::toNativeSeparators(dir + QString::fromUtf8("/errors.log"));
#ifndef Q_OS_WIN
    // A log that an older version left readable to all is tightened now, not only at the next entry.
    if (logPath() && QFileInfo(*logPath()).isFile())
        QFile::setPermissions(*logPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    previousHook() = toolkitHook();
    toolkitHook() = [](const ErrorReport &r) {
        if (previousHook()) {
            try {
                previousHook()(r);
            } catch (...) {
                // the earlier hook's failure must not cost the entry
            }
        }
        report(r);
    };
    if (engine) {
        QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError> &warnings) {
            for (const QQmlError &w : warnings)
                toolkitHook()({w.toString(), {}, {}});
        });
    }
    co_return;
}

QString ErrorReporting::entryText(const ErrorReport &r, qint64 wallUs)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(wallUs / 1000).toLocalTime();
    QString stamp = t.toString(QString::fromUtf8("yyyy-MM-ddTHH:mm:ss.zzz"));
    const int micro = int(((wallUs % 1000) + 1000) % 1000);
    if (micro != 0)
        stamp += QString::fromUtf8("%1").arg(micro, 3, 10, QLatin1Char('0'));
    QString entry = QString::fromUtf8("===== ") + stamp + QString::fromUtf8(" =====\n") + r.error + QLatin1Char('\n');
    if (!r.context.isEmpty())
        entry += QString::fromUtf8("context: ") + r.context + QLatin1Char('\n');
    if (!r.stack.isEmpty())
        entry += r.stack + QLatin1Char('\n');
    entry += QLatin1Char('\n');
    return entry;
}

void ErrorReporting::writeEntry(const QString &path, const QString &entry, qint64 limit)
{
    // The log may tell of the user's data: the user's alone.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(path);
    if (file.exists() && file.size() > limit) {
        if (!file.open(QIODevice::ReadOnly))
            return;
        QByteArray kept = file.readAll();
        file.close();
        // Keep the second half, starting after a line break so no UTF-8 sequence is split; again until the
        // file is within the limit (one that grew far beyond it by other means).
        while (kept.size() > limit) {
            qsizetype cut = kept.size() / 2;
            const qsizetype nl = kept.indexOf('\n', cut);
            if (nl >= 0) {
                cut = nl + 1;
            } else {
                while (cut < kept.size() && (uchar(kept[cut]) & 0xC0) == 0x80)
                    ++cut;
            }
            if (cut <= 0)
                cut = kept.size();
            kept = kept.mid(cut);
        }
        // The kept half and the entry replace the file in one step: a kill at any moment leaves the old
        // log or the new one, never a truncated file.
        // A file that cannot be written whole (a full disk) stays as it was, and the entry is lost.
        kept += entry.toUtf8();
        const QString error = WholeFile::write(path, kept, ownerOnly);
        static bool told = false;
        if (!error.isEmpty() && !told) {
            told = true;
            Log::line(QString::fromUtf8("⚠️ [ErrorReporting] 无法写入错误日志，已保留原文件: ") + error);
        }
        return;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, ownerOnly))
        return;
#ifndef Q_OS_WIN
    file.setPermissions(ownerOnly); // also a log that an older version made readable to all
#endif
    file.write(entry.toUtf8());
    file.flush();
    file.close();
}

void ErrorReporting::report(const ErrorReport &r)
{
    // The console lines that led here are out before the entry, should the process not survive it.
    Log::flush();
    if (!logPath())
        return;
    try {
        writeEntry(*logPath(), entryText(r, Clock::current().nowUs()));
    } catch (...) {
    }
}

void ErrorReporting::resetForTests()
{
    logPath().reset();
    toolkitHook() = {};
    previousHook() = {};
}

} // namespace qvl
