#include "whole_file.h"

#include <QSaveFile>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace qvl {

QString WholeFile::write(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions,
                         Sync sync)
{
    QSaveFile file(path);
    // Unbuffered: each write reaches the system at once and reports its own failure, instead of waiting in
    // the device's buffer for a flush whose failure commit() would not see.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (!file.setPermissions(permissions)) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            const QString why = file.errorString();
            file.cancelWriting();
            return why.isEmpty() ? QStringLiteral("write failed") : why;
        }
        done += n;
    }
    if (!file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
#ifndef Q_OS_WIN
    // A file system that allocates late (ext4, xfs, network shares) reports a full disk here, not at write.
    if (sync == Sync::toDisk && file.handle() >= 0) {
        int rc;
        do
            rc = ::fsync(file.handle());
        while (rc != 0 && errno == EINTR);
        if (rc != 0 && errno != EINVAL && errno != ENOTSUP) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            file.cancelWriting();
            return why;
        }
    }
#else
    Q_UNUSED(sync); // the unbuffered writes above reach the system; commit() flushes them to the disk
#endif
    if (file.error() != QFileDevice::NoError) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString().isEmpty() ? QStringLiteral("commit failed") : file.errorString();
    return {};
}

} // namespace qvl
