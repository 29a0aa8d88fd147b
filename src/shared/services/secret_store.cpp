/*
 * Stores one secret string in a file at a fixed path. On Windows the bytes are sealed with DPAPI
 * before writing and unsealed after reading; elsewhere they pass through unchanged and the file's
 * owner-only mode protects them. read() and write() both go through protect()/unprotect(). An
 * empty path makes read() give nothing, write() fail and remove() succeed, so a store without a
 * folder behaves as empty.
 */
#include "secret_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shared/utils/whole_file.h"

#ifdef Q_OS_WIN
#include <windows.h>
#include <dpapi.h>
#else
#include <sys/stat.h>
#endif

namespace qvl {

#ifdef Q_OS_WIN
QByteArray SecretStore::protect(const QByteArray &plain)
{
    // Wraps the UTF-8 bytes in a DPAPI blob without copying them; the flag forbids any prompt, and
    // the description text is stored inside the blob.
    DATA_BLOB in{DWORD(plain.size()), reinterpret_cast<BYTE *>(const_cast<char *>(plain.constData()))};
    DATA_BLOB out{};
    // An empty result signals failure, which write() tells apart from an empty secret.
    if (!CryptProtectData(&in, L"qvl session", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    QByteArray result(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    // DPAPI allocates the output buffer, and the caller must free it once the bytes are copied
    // out.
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
    // The plain secret is zeroed in the system buffer before it is freed, so only the returned
    // copy holds it.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return result;
}
#else
// Without DPAPI the stored bytes are the UTF-8 text itself; its only protection is the 0600 mode
// set on write and read.
QByteArray SecretStore::protect(const QByteArray &plain) { return plain; }
std::optional<QByteArray> SecretStore::unprotect(const QByteArray &stored) { return stored; }
#endif

std::optional<QString> SecretStore::read() const
{
    // A missing file, an unreadable file or an empty path all read as "no secret".
    QFile f(_path);
    if (_path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
#ifndef Q_OS_WIN
    // A file that an older version left readable to all is the user's alone from now on.
    ::fchmod(f.handle(), 0600);
#endif
    // A blob that DPAPI cannot unseal, such as one written by another user or machine, also reads
    // as no secret.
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
    // Protecting a non-empty secret must yield bytes; an empty result here means protection
    // failed, so nothing is written.
    if (bytes.isEmpty() && !secret.isEmpty())
        return false;
    // Owner-only from the first byte; a failed write (a full disk) keeps the token stored before.
    return WholeFile::write(_path, bytes, WholeFile::kOwnerOnly).isEmpty();
}

bool SecretStore::remove() const
{
    // Succeeds when there is nothing to remove: either no path is set or no file exists.
    return _path.isEmpty() || !QFileInfo::exists(_path) || QFile::remove(_path);
}

} // namespace qvl
