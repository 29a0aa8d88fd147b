/*
 * Makes a folder run out of space in one of two ways: a tmpfs of the given size mounted on it, or,
 * when mounting fails, a file size limit of 0 for the whole process. The constructor picks the
 * way, fill() applies it, release() undoes it, and the destructor releases before it detaches the
 * mount.
 */
#include "full_disk.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace qvl::test {

FullDisk::FullDisk(const QString &folder, qint64 bytes) : _folder(folder)
{
    QDir().mkpath(_folder);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    // Any nonzero return leaves _mounted false, so fill() and release() take the file size limit
    // path instead.
    _mounted = ::mount("tmpfs", QFile::encodeName(_folder).constData(), "tmpfs", 0, options.constData()) == 0;
}

FullDisk::~FullDisk()
{
    release();
    if (_mounted)
        ::umount2(QFile::encodeName(_folder).constData(), MNT_DETACH);
}

QString FullDisk::kind() const
{
    return _mounted ? QStringLiteral("a full tmpfs") : QStringLiteral("a file size limit of 0 (tmpfs not permitted)");
}

void FullDisk::fill()
{
    if (_mounted) {
        QFile filler(_folder + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'f');
        // Whole blocks first, then single bytes, so the last partial block is used too and no byte
        // stays free.
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'f');
        while (filler.write(byte) == 1) {
        }
        return;
    }
    // A second fill() returns here, so the saved limits are not replaced by the 0 limit.
    if (_limited)
        return;
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    _oldLimitCur = old.rlim_cur;
    _oldLimitMax = old.rlim_max;
    ::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of ending the process
    // Only the soft limit drops to 0 and the hard limit stays, so release() can raise the soft
    // limit back.
    struct rlimit none {0, old.rlim_max};
    _limited = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
}

void FullDisk::release()
{
    if (_mounted) {
        // Removing the filler file frees its blocks on the tmpfs.
        QFile::remove(_folder + QStringLiteral("/filler"));
        return;
    }
    if (_limited) {
        struct rlimit old {rlim_t(_oldLimitCur), rlim_t(_oldLimitMax)};
        ::setrlimit(RLIMIT_FSIZE, &old);
        _limited = false;
    }
}

} // namespace qvl::test
