// Uploads one local file to object storage: a presigned address from the backend, then one streamed PUT.
// Gives the file's public address; every failure is thrown with its message.
#pragma once

#include <QString>
#include <stdexcept>

#include <QCoro/QCoroTask>

namespace qvl {

class OssUploadError : public std::runtime_error {
public:
    explicit OssUploadError(const QString &message) : std::runtime_error(message.toStdString()), message(message) {}
    QString message;
};

class OssUploadService {
public:
    static QCoro::Task<QString> uploadFile(const QString &filePath);

    // The part of the path after its last "/" or "\".
    static QString fileNameOf(const QString &filePath);
    // Why a picture of a post cannot be uploaded, or "": missing, empty, not a picture by its extension, or
    // above the picture limit. Checked for every picture before the first is uploaded.
    static QString imageRefusal(const QString &filePath);
    static constexpr qint64 kImageLimitBytes = 20 * 1024 * 1024;

    // By the extension, compared in lower case; "application/octet-stream" for anything else.
    static QString contentTypeFor(const QString &fileName);
};

} // namespace qvl
