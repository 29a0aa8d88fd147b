// The persistent key-value store: one JSON object in a file in the user's documents folder, with a backup
// copy. Values change in memory at once; the file is rewritten once per turn of the event loop (every write
// of that turn together), atomically, backup first. A write that fails (a full disk) keeps the old files,
// is logged once and is tried again with the next change. A damaged file falls back to the backup; when
// both are damaged the damaged file is kept aside and the store starts empty.
#pragma once

#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>

namespace qvl {

class KeyValueStore : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // path: the store file; empty keeps the store in memory only.
    explicit KeyValueStore(const QString &path, QObject *parent = nullptr);
    ~KeyValueStore() override;

    const Json *value(const std::string &key) const;
    void write(const std::string &key, Json value);
    void erase(const std::string &key);
    bool contains(const std::string &key) const { return _data.contains(key); }

    // Writes pending changes now (also done by the destructor).
    void flush();
    QString path() const { return _path; }
    QString backupPath() const { return _path + QStringLiteral(".bak"); }
    // How many times the file was written (tests).
    int fileWrites() const { return _fileWrites; }
    // Where the values came from at load: "file", "backup", "empty".
    QString loadedFrom() const { return _loadedFrom; }

private:
    void load();
    void scheduleFlush();
    static bool readObject(const QString &path, Json &out);
    // Empty on success, else the reason.
    static QString writeFile(const QString &path, const QByteArray &bytes);

    QString _path;
    Json _data = Json::object();
    bool _dirty = false;
    bool _scheduled = false;
    int _fileWrites = 0;
    bool _failing = false; // the last write failed (and was logged)
    QString _loadedFrom;
};

} // namespace qvl
