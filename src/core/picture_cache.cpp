/*
 * A disk cache behind a QNetworkAccessManager that keeps each address's answer in its own file,
 * named from a hash of the address, holding a header (magic, version, metadata, body length) and
 * then the body. prepare hands the network stack a QBuffer and remembers its metadata in _pending.
 * insert takes that buffer back, keeps the body only if isWholePicture accepts it, and writes it
 * through writeEntry, which then calls expire. Every read goes through readEntry, which deletes a
 * file whose size disagrees with its header. _size holds the total bytes of kept files once
 * counted, and writes and removals keep it current.
 */
#include "picture_cache.h"

#include "shared/utils/log.h"
#include "shared/utils/whole_file.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QNetworkRequest>
#include <algorithm>
#include <vector>

namespace qvl {

namespace {

// The cache runs on the engine's loader threads: the line is written from the UI thread.
void logLine(const QString &text)
{
    // Without an application instance, the line is dropped.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [text] { Log::line(text); }, Qt::QueuedConnection);
}

QString shownAddress(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString().left(300);
}

QByteArray rawHeader(const QNetworkCacheMetaData &metaData, const QByteArray &name)
{
    // Header names match case-insensitively; the first match wins, and an absent header gives an
    // empty array.
    for (const auto &[key, value] : metaData.rawHeaders())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

constexpr const char *kSuffix = ".pic";

} // namespace

PictureCache::PictureCache(const QString &folder, qint64 maxBytes, QObject *parent)
    : QAbstractNetworkCache(parent), _folder(folder), _maxBytes(maxBytes)
{
    QDir().mkpath(_folder);
    // What an earlier version's disk cache left in the same folder (its own layout) is of no use now.
    const QDir dir(_folder);
    // Only folders named data* or prepared are removed; .pic files in the folder stay.
    for (const QString &old : dir.entryList({QStringLiteral("data*"), QStringLiteral("prepared")}, QDir::Dirs))
        QDir(dir.filePath(old)).removeRecursively();
}

// Buffers handed out by prepare that were never inserted or removed are freed here.
PictureCache::~PictureCache() { qDeleteAll(_pending.keys()); }

QString PictureCache::fileOf(const QUrl &url) const
{
    // Only the fragment is dropped, so a.png#x and a.png share a file while differing queries do
    // not; the name is 40 hex digits plus .pic.
    const QByteArray key = QCryptographicHash::hash(url.adjusted(QUrl::RemoveFragment).toEncoded(),
                                                    QCryptographicHash::Sha1)
                               .toHex();
    return _folder + QLatin1Char('/') + QString::fromLatin1(key) + QLatin1String(kSuffix);
}

bool PictureCache::isWholePicture(const QNetworkCacheMetaData &metaData, const QByteArray &body)
{
    const QVariant status = metaData.attributes().value(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status attribute passes; only an explicit status other than 200 is refused.
    if (status.isValid() && status.toInt() != 200)
        return false;
    // The length the server declared; a compressed answer declares what went over the wire.
    const QByteArray encoding = rawHeader(metaData, "Content-Encoding").trimmed().toLower();
    bool known = false;
    const qint64 declared = rawHeader(metaData, "Content-Length").trimmed().toLongLong(&known);
    // The check applies only when a length was parsed and the body is not encoded; a gzip answer
    // declares its compressed length, so it is skipped. For example, declared 1000 with a 998-byte
    // body is refused.
    if (known && (encoding.isEmpty() || encoding == "identity") && declared != body.size())
        return false;
    if (body.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (reader.format().isEmpty())
        return false; // an HTML page, a text, anything else
    // A picture cut short fails here (JPEG decodes small, which is cheap and enough to read it through).
    const QSize size = reader.size();
    // A JPEG above 64x64 decodes scaled to fit 64x64, so 4000x3000 reads as 64x48; expandedTo
    // keeps a side from reaching 0, so 6400x50 becomes 64x1.
    if (reader.format() == "jpeg" && size.isValid() && size.width() > 64 && size.height() > 64)
        reader.setScaledSize(size.scaled(64, 64, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return !reader.read().isNull();
}

bool PictureCache::readEntry(const QUrl &url, Entry &out)
{
    const QString path = fileOf(url);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    // This must match the stream version in writeEntry, or the metadata would not read back.
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 version = 0;
    in >> magic >> version;
    bool whole = false;
    if (in.status() == QDataStream::Ok && magic == kMagic && version == kVersion) {
        in >> out.metaData >> out.bodyBytes;
        out.bodyOffset = file.pos();
        // The file must be exactly offset plus body length long, so both a short file and one with
        // extra bytes count as not whole.
        whole = in.status() == QDataStream::Ok && out.bodyBytes > 0 && file.size() == out.bodyOffset + out.bodyBytes;
    }
    if (whole)
        return true;
    // Cut short (a disk that filled while it was written) or not ours: dropped, and the picture is
    // fetched again.
    const qint64 bytes = file.size();
    file.close();
    // _size is adjusted only once it has been counted, and is clamped at 0.
    if (QFile::remove(path) && _size >= 0)
        _size = std::max<qint64>(0, _size - bytes);
    logLine(QString::fromUtf8("⚠️ [Image] 缓存的图片文件不完整，已丢弃并重新获取: ") + shownAddress(url));
    return false;
}

QNetworkCacheMetaData PictureCache::metaData(const QUrl &url)
{
    Entry entry;
    return readEntry(url, entry) ? entry.metaData : QNetworkCacheMetaData();
}

bool PictureCache::load(const QUrl &url, QNetworkCacheMetaData &metaData, QByteArray &body)
{
    Entry entry;
    if (!readEntry(url, entry))
        return false;
    // readEntry yields only the header and the body's offset; the body is read here by seeking
    // past the header.
    QFile file(fileOf(url));
    if (!file.open(QIODevice::ReadOnly) || !file.seek(entry.bodyOffset))
        return false;
    body = file.read(entry.bodyBytes);
    // A short read fails without removing the file.
    if (body.size() != entry.bodyBytes)
        return false;
    metaData = entry.metaData;
    return true;
}

QIODevice *PictureCache::data(const QUrl &url)
{
    QNetworkCacheMetaData metaData;
    QByteArray body;
    if (!load(url, metaData, body))
        return nullptr;
    // The caller owns the returned buffer.
    auto *buffer = new QBuffer;
    buffer->setData(std::move(body));
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

void PictureCache::updateMetaData(const QNetworkCacheMetaData &metaData)
{
    // The kept body is written again with the new metadata; when nothing is kept, nothing happens.
    std::unique_ptr<QIODevice> body(data(metaData.url()));
    if (body)
        writeEntry(metaData, body->readAll());
}

bool PictureCache::remove(const QUrl &url)
{
    // Also how the manager calls off what it prepared for an answer that failed.
    for (auto it = _pending.begin(); it != _pending.end(); ++it) {
        if (it.value().url() == url) {
            delete it.key();
            _pending.erase(it);
            break;
        }
    }
    const QString path = fileOf(url);
    // The size is taken before removal; a missing file gives 0, and the failed remove then returns
    // false.
    const qint64 bytes = QFileInfo(path).size();
    if (!QFile::remove(path))
        return false;
    if (_size >= 0)
        _size = std::max<qint64>(0, _size - bytes);
    return true;
}

qint64 PictureCache::cacheSize() const
{
    if (_size >= 0)
        return _size;
    qint64 total = 0;
    QDirIterator it(_folder, {QStringLiteral("*") + QLatin1String(kSuffix)}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    // Storing the count makes later calls return at once, until expire or clear resets it.
    const_cast<PictureCache *>(this)->_size = total;
    return total;
}

QIODevice *PictureCache::prepare(const QNetworkCacheMetaData &metaData)
{
    // Refusing here means no body is buffered for an answer that would never be kept.
    if (!metaData.isValid() || !metaData.url().isValid() || !metaData.saveToDisk())
        return nullptr;
    const QVariant status = metaData.attributes().value(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200)
        return nullptr;
    auto *buffer = new QBuffer;
    buffer->open(QIODevice::ReadWrite);
    // The buffer stays owned by the cache until insert, remove, clear or the destructor frees it.
    _pending.insert(buffer, metaData);
    return buffer;
}

void PictureCache::insert(QIODevice *device)
{
    const auto it = _pending.find(device);
    // A device not in _pending is left alone.
    if (it == _pending.end())
        return;
    const QNetworkCacheMetaData metaData = it.value();
    _pending.erase(it);
    // Every key in _pending was created by prepare as a QBuffer.
    const QByteArray body = static_cast<QBuffer *>(device)->data();
    delete device;
    if (isWholePicture(metaData, body))
        writeEntry(metaData, body);
}

bool PictureCache::writeEntry(const QNetworkCacheMetaData &metaData, const QByteArray &body)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        // The length is written as qint64, the type readEntry reads it back into.
        out << kMagic << kVersion << metaData << qint64(body.size());
    }
    bytes += body;
    const QString path = fileOf(metaData.url());
    // The old file's size lets _size grow by the difference only; a new file gives 0.
    const qint64 before = QFileInfo(path).size();
    const QString error = WholeFile::write(path, bytes, WholeFile::kOwnerOnly, WholeFile::Sync::toSystem);
    if (!error.isEmpty()) {
        // A failure is logged once, and again only after a write has succeeded in between.
        if (!_toldWriteFailure) {
            _toldWriteFailure = true;
            logLine(QString::fromUtf8("⚠️ [Image] 图片缓存写入失败，已保留原文件: ") + error);
        }
        return false;
    }
    _toldWriteFailure = false;
    if (_size >= 0)
        _size += bytes.size() - before;
    expire();
    return true;
}

void PictureCache::expire()
{
    if (cacheSize() <= _maxBytes)
        return;
    // The oldest go first, until nine tenths of the limit are left.
    std::vector<QFileInfo> files;
    QDirIterator it(_folder, {QStringLiteral("*") + QLatin1String(kSuffix)}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        files.push_back(it.fileInfo());
    }
    // The oldest modification time comes first.
    std::sort(files.begin(), files.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    qint64 total = 0;
    for (const QFileInfo &f : files)
        total += f.size();
    // With the 200 MiB limit used by the network access factory, the goal is 180 MiB; for 1005
    // bytes it is 100 * 9 = 900.
    const qint64 goal = _maxBytes / 10 * 9;
    for (const QFileInfo &f : files) {
        if (total <= goal)
            break;
        // A file that cannot be removed keeps its bytes in the total, and the loop moves on to the
        // next.
        if (QFile::remove(f.filePath()))
            total -= f.size();
    }
    _size = total;
}

void PictureCache::clear()
{
    for (QIODevice *d : _pending.keys())
        delete d;
    _pending.clear();
    QDirIterator it(_folder, {QStringLiteral("*") + QLatin1String(kSuffix)}, QDir::Files);
    while (it.hasNext())
        QFile::remove(it.next());
    // Only .pic files were removed, so the count restarts at 0.
    _size = 0;
}

} // namespace qvl
