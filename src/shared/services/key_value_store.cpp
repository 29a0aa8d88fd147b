#include "key_value_store.h"

#include "shared/utils/log.h"
#include "shared/utils/whole_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

namespace qvl {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The text of a damaged file with the value of every "user_token" blanked: the copy kept for a person to
// look at must not hand the session to whoever reads it. Works on the bytes, which need not be JSON.
QByteArray withoutToken(const QByteArray &text)
{
    static const QByteArray key("\"user_token\"");
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, from)) {
        qsizetype i = at + key.size();
        const auto skipBlanks = [&] {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
                ++i;
        };
        skipBlanks();
        if (i >= text.size() || text[i] != ':') {
            out += text.mid(from, i - from);
            from = i;
            continue;
        }
        ++i;
        skipBlanks();
        if (i >= text.size() || text[i] != '"') {
            out += text.mid(from, i - from);
            from = i;
            continue;
        }
        // The value runs to its closing quote, or to the end of a file cut off inside it.
        qsizetype end = i + 1;
        while (end < text.size() && text[end] != '"')
            end += text[end] == '\\' ? 2 : 1;
        out += text.mid(from, i + 1 - from);
        out += "***";
        from = std::min(end, text.size());
    }
    out += text.mid(from);
    return out;
}

} // namespace

KeyValueStore::KeyValueStore(const QString &path, QObject *parent) : QObject(parent), _path(path) { load(); }

KeyValueStore::~KeyValueStore() { flush(); }

bool KeyValueStore::readObject(const QString &path, Json &out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return false;
    out = std::move(parsed);
    return true;
}

void KeyValueStore::load()
{
    if (_path.isEmpty()) {
        _loadedFrom = QStringLiteral("empty");
        return;
    }
    if (readObject(_path, _data)) {
        _loadedFrom = QStringLiteral("file");
        return;
    }
    const bool mainExists = QFileInfo::exists(_path);
    if (readObject(backupPath(), _data)) {
        _loadedFrom = QStringLiteral("backup");
        if (mainExists)
            Log::line(QStringLiteral("⚠️ [Storage] 存储文件已损坏，已从备份恢复: ") + _path);
        _dirty = true;
        scheduleFlush();
        return;
    }
    _data = Json::object();
    _loadedFrom = QStringLiteral("empty");
    if (mainExists) {
        // Keep what was there for a person to look at; a new store starts.
        const QString aside = _path + QStringLiteral(".damaged-") +
                              QString::number(QDateTime::currentMSecsSinceEpoch());
        QFile damaged(_path);
        const QByteArray text = damaged.open(QIODevice::ReadOnly) ? damaged.readAll() : QByteArray();
        damaged.close();
        const QByteArray kept = withoutToken(text);
        if (kept == text) {
            QFile::rename(_path, aside);
            QFile::setPermissions(aside, kOwnerOnly);
        } else {
            // When no copy without the token can be written, none is kept.
            writeFile(aside, kept);
            QFile::remove(_path);
        }
        Log::line(QStringLiteral("⚠️ [Storage] 存储文件与备份均已损坏，已另存为: ") + aside);
    }
}

const KeyValueStore::Json *KeyValueStore::value(const std::string &key) const
{
    auto it = _data.find(key);
    return it == _data.end() ? nullptr : &*it;
}

void KeyValueStore::write(const std::string &key, Json value)
{
    _data[key] = std::move(value);
    _dirty = true;
    scheduleFlush();
}

void KeyValueStore::erase(const std::string &key)
{
    if (_data.erase(key) > 0) {
        _dirty = true;
        scheduleFlush();
    }
}

void KeyValueStore::scheduleFlush()
{
    if (_scheduled || _path.isEmpty())
        return;
    _scheduled = true;
    QTimer::singleShot(0, this, [this]() {
        _scheduled = false;
        flush();
    });
}

QString KeyValueStore::writeFile(const QString &path, const QByteArray &bytes)
{
    // Owner-only: the store holds the user's profile and settings.
    return WholeFile::write(path, bytes, kOwnerOnly);
}

void KeyValueStore::flush()
{
    if (!_dirty || _path.isEmpty())
        return;
    _dirty = false;
    QDir().mkpath(QFileInfo(_path).absolutePath());
    const std::string text = _data.dump(2);
    const QByteArray bytes(text.data(), qsizetype(text.size()));
    // Backup first: whichever moment a crash comes, one of the two files holds a whole, recent copy. A file
    // that cannot be written whole (a full disk) stays as it was.
    const QString backupError = writeFile(backupPath(), bytes);
    const QString mainError = writeFile(_path, bytes);
    ++_fileWrites;
    if (backupError.isEmpty() && mainError.isEmpty()) {
        _failing = false;
        return;
    }
    // The values stay in memory and are written again with the next change or at exit.
    _dirty = true;
    if (_failing)
        return; // told once until a write succeeds again
    _failing = true;
    Log::line(QStringLiteral("⚠️ [Storage] 写入存储文件失败，已保留原文件: ") + _path + QStringLiteral(" (") +
              (mainError.isEmpty() ? backupError : mainError) + QLatin1Char(')'));
}

} // namespace qvl
