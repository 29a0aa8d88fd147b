#include "secret_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#include <dpapi.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qvl {

#ifdef Q_OS_WIN
QByteArray SecretStore::protect(const QByteArray &plain)
{
    DATA_BLOB in{DWORD(plain.size()), reinterpret_cast<BYTE *>(const_cast<char *>(plain.constData()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"qvl session", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    QByteArray result(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return result;
}

std::optional<QByteArray> SecretStore::unprotect(const QByteArray &stored)
{
    DATA_BLOB in{DWORD(stored.size()), reinterpret_cast<BYTE *>(const_cast<char *>(stored.constData()))};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    QByteArray result(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return result;
}
#else
QByteArray SecretStore::protect(const QByteArray &plain) { return plain; }
std::optional<QByteArray> SecretStore::unprotect(const QByteArray &stored) { return stored; }
#endif

std::optional<QString> SecretStore::read() const
{
    QFile f(_path);
    if (_path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
#ifndef Q_OS_WIN
    // A file that an older version left readable to all is the user's alone from now on.
    ::fchmod(f.handle(), 0600);
#endif
    const auto plain = unprotect(f.readAll());
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

bool SecretStore::write(const QString &secret) const
{
    if (_path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(_path).absolutePath());
    const QByteArray bytes = protect(secret.toUtf8());
    if (bytes.isEmpty() && !secret.isEmpty())
        return false;
#ifdef Q_OS_WIN
    QFile tmp(_path + QStringLiteral(".tmp"));
    if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool ok = tmp.write(bytes) == bytes.size();
    tmp.close();
    if (!ok)
        return false;
    QFile::remove(_path);
    return QFile::rename(tmp.fileName(), _path);
#else
    // Created owner-only from the start, then renamed over the old file.
    const QByteArray tmpPath = QFile::encodeName(_path + QStringLiteral(".tmp"));
    const int fd = ::open(tmpPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmpPath.constData());
            return false;
        }
        done += n;
    }
    ::fsync(fd);
    ::close(fd);
    return ::rename(tmpPath.constData(), QFile::encodeName(_path).constData()) == 0;
#endif
}

bool SecretStore::remove() const
{
    return _path.isEmpty() || !QFileInfo::exists(_path) || QFile::remove(_path);
}

} // namespace qvl
