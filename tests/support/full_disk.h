// A real file system that runs full: a small tmpfs mounted on a folder of the test's home (CI runs as
// root), filled to its last block by fill(). Where mounting is not permitted, the folder is a plain one and
// fill() makes every write of the process past a file's current end fail instead (a file size limit of 0,
// as a full disk answers a write), which shows the same faults.
#pragma once

#include <QString>

namespace qvl::test {

class FullDisk {
public:
    // bytes: the file system's size.
    explicit FullDisk(const QString &folder, qint64 bytes = 256 * 1024);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    QString path() const { return _folder; }
    bool mounted() const { return _mounted; }
    // How the disk runs full, for a skip or failure message.
    QString kind() const;

    // Leaves no free byte.
    void fill();
    // Frees what fill() took.
    void release();

private:
    QString _folder;
    bool _mounted = false;
    bool _limited = false;
    unsigned long long _oldLimitCur = 0;
    unsigned long long _oldLimitMax = 0;
};

} // namespace qvl::test
