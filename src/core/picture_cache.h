// The pictures' disk cache behind the QML engine's network access: one file per address, written whole
// (a full disk keeps the old file, or none) and checked when read. Only a complete answer that is a
// picture is kept: status 200, the length the server declared (when it declared one), and bytes that
// decode as a picture; an HTML page or a cut-off picture is never kept, so it is asked for again. A file
// shorter or longer than it says (the disk filled while it was written) is dropped when it is read, and
// the picture is fetched again.
//
// Each manager (one per loader thread) has a cache of its own folder; the cache is used on its thread only.
#pragma once

#include <QAbstractNetworkCache>
#include <QBuffer>
#include <QHash>
#include <QString>
#include <memory>

namespace qvl {

class PictureCache : public QAbstractNetworkCache {
    Q_OBJECT
public:
    // The kept files' format: a header (magic, version, the answer's metadata, the body's length), then
    // the body.
    static constexpr quint32 kMagic = 0x51564c50; // "QVLP"
    static constexpr quint32 kVersion = 1;

    PictureCache(const QString &folder, qint64 maxBytes, QObject *parent = nullptr);
    ~PictureCache() override;

    QNetworkCacheMetaData metaData(const QUrl &url) override;
    void updateMetaData(const QNetworkCacheMetaData &metaData) override;
    QIODevice *data(const QUrl &url) override;
    bool remove(const QUrl &url) override;
    qint64 cacheSize() const override;
    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override;
    void insert(QIODevice *device) override;

    // A kept answer, whole: its metadata and body; false when none is kept (or it was not whole).
    bool load(const QUrl &url, QNetworkCacheMetaData &metaData, QByteArray &body);

    // The file an address is kept in.
    QString fileOf(const QUrl &url) const;
    QString folder() const { return _folder; }

    // Whether an answer of these bytes may be kept: a picture, whole (tests).
    static bool isWholePicture(const QNetworkCacheMetaData &metaData, const QByteArray &body);

public slots:
    void clear() override;

private:
    struct Entry {
        QNetworkCacheMetaData metaData;
        qint64 bodyBytes = 0;
        qint64 bodyOffset = 0;
    };
    // Reads a kept file's header; a file that is not whole is removed.
    bool readEntry(const QUrl &url, Entry &out);
    bool writeEntry(const QNetworkCacheMetaData &metaData, const QByteArray &body);
    void expire();

    QString _folder;
    qint64 _maxBytes;
    qint64 _size = -1; // bytes of the kept files; -1: not counted yet
    QHash<QIODevice *, QNetworkCacheMetaData> _pending;
    bool _toldWriteFailure = false;
};

} // namespace qvl
