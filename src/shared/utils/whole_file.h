// Files written whole (the store and its backup, the session token, errors.log when it is halved, the
// pictures' cache): the new content goes to a temporary file beside the old one, and only when every byte
// was written and flushed does it replace the old file, in one rename. Any failure on the way (a full disk
// above all) leaves the old file as it was and removes the temporary one.
//
// QSaveFile alone does not do it in Qt 6.4: its buffered write reaches the disk at commit(), whose flush
// failure it does not report, so an empty or cut temporary file replaced a good one.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace qvl {

class WholeFile {
public:
    static constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    enum class Sync { toDisk, toSystem };

    // Replaces the file at path with bytes. The temporary file has the given permissions before the first
    // byte goes in. Sync::toDisk waits until the disk holds the bytes (a file that must survive a power
    // cut); Sync::toSystem only until the system took them (a cache that checks its files when read).
    // Gives an empty text on success, else the reason, for the caller's log line.
    static QString write(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions,
                         Sync sync = Sync::toDisk);
};

} // namespace qvl
