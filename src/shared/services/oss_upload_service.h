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
    // By the extension, compared in lower case; "application/octet-stream" for anything else.
    static QString contentTypeFor(const QString &fileName);
};

} // namespace qvl
