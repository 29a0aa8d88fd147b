/*
 * Turns a local file into an uploaded public address in two requests: a presign POST to the
 * backend names the file, readPresign checks the answer for the upload address, public address and
 * content type, and a PUT sends the file body to the upload address. Every problem, from a missing
 * file to a refused answer or an unexpected status, is thrown as an OssUploadError with a Chinese
 * message. imageRefusal and contentTypeFor judge a file only by its lower-cased extension.
 */
#include "oss_upload_service.h"

#include "shared/api/api_call.h"
#include "shared/services/network_error_text.h"
#include "shared/services/request_service.h"
#include "shared/utils/field_limits.h"
#include "shared/utils/json_reader.h"

#include <QFileInfo>

namespace qvl {

namespace {

// Gives the member as text: a string as it is, any other non-null value as its JSON dump (the
// number 5 gives "5"), and the fallback when the key is absent or null.
QString textOr(const Json &obj, const char *key, const QString &fallback)
{
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return fallback;
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

// Unlike textOr, only a string counts: a number or null under the key reads as absent, so the
// caller reports the field as missing.
std::optional<QString> textOf(const Json &obj, const char *key)
{
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// The PUT's request, built outside the coroutine.
HttpRequest putRequest(const QString &uploadUrl, const QString &filePath, const QString &contentType, qint64 length)
{
    HttpRequest r;
    r.method = "PUT";
    r.path = uploadUrl;
    r.bodyFile = filePath;
    r.headers.append({QByteArray("Content-Type"), contentType.toUtf8()});
    r.headers.append({QByteArray("Content-Length"), QByteArray::number(length)});
    // The whole transfer; the request service fails a file upload that makes no progress for a minute.
    r.timeoutMs = 600000;
    // The storage host gets the presigned address only, never the session.
    r.allowSession = false;
    return r;
}

struct Presign {
    QString uploadUrl, fileUrl, contentType;
};

// Checks in a fixed order and throws at the first problem: the failure flag with its msg, data not
// an object, a missing address, an overlong address, a non-http(s) upload address, then a content
// type that is not text.
Presign readPresign(const Json &answer, const QString &fileName)
{
    if (!ApiCall::isSuccess(answer))
        throw OssUploadError(QString::fromUtf8("获取上传凭证失败: ") +
                             (answer.is_object() ? textOr(answer, "msg", QString::fromUtf8("未知错误"))
                                                 : QString::fromUtf8("未知错误")));
    // A missing data member becomes a null Json, so the object check below reports it with the
    // type name "null".
    const Json *given = JsonReader(answer).get("data");
    const Json data = given ? *given : Json();
    if (!data.is_object())
        throw OssUploadError(QString::fromUtf8("OSS 凭证数据格式异常: ") + QString::fromUtf8(data.type_name()));
    Presign p;
    const auto upload = textOf(data, "uploadUrl");
    if (!upload)
        throw OssUploadError(QString::fromUtf8("OSS uploadUrl 缺失"));
    const auto file = textOf(data, "fileUrl");
    if (!file)
        throw OssUploadError(QString::fromUtf8("OSS fileUrl 缺失"));
    // An address longer than any address is refused before it reaches the network stack's parser.
    if (!FieldLimits::fits(u"OSS", u"uploadUrl", upload->size(), FieldLimits::kAddress))
        throw OssUploadError(QString::fromUtf8("OSS uploadUrl 过长"));
    if (!FieldLimits::fits(u"OSS", u"fileUrl", file->size(), FieldLimits::kAddress))
        throw OssUploadError(QString::fromUtf8("OSS fileUrl 过长"));
    // Only an http(s) address is a place to upload to; anything else could write elsewhere.
    if (!upload->startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !upload->startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        throw OssUploadError(QString::fromUtf8("OSS uploadUrl 无效"));
    p.uploadUrl = *upload;
    p.fileUrl = *file;
    // A content type the answer names must be a text; only its absence falls back to the extension.
    const auto type = data.find("contentType");
    if (type == data.end() || type->is_null())
        p.contentType = OssUploadService::contentTypeFor(fileName);
    else if (type->is_string())
        p.contentType = QString::fromStdString(type->get<std::string>());
    else
        throw OssUploadError(QString::fromUtf8("OSS contentType 格式异常: ") + QString::fromUtf8(type->type_name()));
    return p;
}

// The backend is asked for a slot in the "dynamic" folder, whatever kind of file it is.
Json presignBody(const QString &fileName)
{
    Json body = Json::object();
    body["fileName"] = fileName.toStdString();
    body["folder"] = "dynamic";
    return body;
}

} // namespace

// Takes whichever separator comes last; with neither, both searches give -1 and the whole path is
// kept: "a\b/c.png" gives "c.png", and "c.png" stays "c.png".
QString OssUploadService::fileNameOf(const QString &filePath)
{
    const int cut = std::max(filePath.lastIndexOf(QLatin1Char('/')), filePath.lastIndexOf(QLatin1Char('\\')));
    return filePath.mid(cut + 1);
}

QString OssUploadService::imageRefusal(const QString &filePath)
{
    // Checks run in order, so the first reason found is the one returned; an empty string means
    // the file may be uploaded.
    const QFileInfo info(filePath);
    if (!info.exists() || !info.isFile())
        return QString::fromUtf8("文件不存在: ") + filePath;
    const QString name = fileNameOf(filePath);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without a dot has an empty extension, which is not in the list; "photo.JPG" gives
    // "jpg".
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    static const QStringList pictures{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
                                      QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("heic")};
    if (!pictures.contains(ext))
        return QString::fromUtf8("不是图片文件: ") + name;
    if (info.size() == 0)
        return QString::fromUtf8("图片文件为空: ") + name;
    // Exactly 20 MiB (20971520 bytes) still passes; one byte more is refused.
    if (info.size() > kImageLimitBytes)
        return QString::fromUtf8("图片不能超过 20MB");
    return QString();
}

QString OssUploadService::contentTypeFor(const QString &fileName)
{
    // heic and bmp pass imageRefusal but have no entry here, so they are typed
    // application/octet-stream unless the presign answer names a type.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    static const QHash<QString, QString> types{
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},     {QStringLiteral("mov"), QStringLiteral("video/quicktime")},
        {QStringLiteral("m4v"), QStringLiteral("video/x-m4v")},   {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},   {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},     {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},    {QStringLiteral("aac"), QStringLiteral("audio/aac")},
        {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
    };
    return types.value(ext, QStringLiteral("application/octet-stream"));
}

QCoro::Task<QString> OssUploadService::uploadFile(const QString &filePath)
{
    // Existence is checked again because a caller need not have gone through imageRefusal; the
    // size for Content-Length is read here, before the presign request.
    const QFileInfo info(filePath);
    if (!info.exists() || !info.isFile())
        throw OssUploadError(QString::fromUtf8("文件不存在: ") + filePath);
    const QString fileName = fileNameOf(filePath);
    const qint64 length = info.size();

    const Json body = presignBody(fileName);
    const Json answer = co_await RequestService::instance().post(QString::fromUtf8("/app/oss/presign"), body);
    // A failed or malformed presign answer throws out of readPresign, so no PUT is sent for it.
    const Presign p = readPresign(answer, fileName);

    const HttpResponse res = co_await RequestService::instance().send(putRequest(p.uploadUrl, filePath, p.contentType, length));
    // Only 200 and 201 confirm the upload; the address returned is the public one from the presign
    // answer, not anything from the PUT's reply.
    if (res.status == 200 || res.status == 201)
        co_return p.fileUrl;
    // Any other accepted status leaves the upload unconfirmed; the answer itself is in the request log.
    throw OssUploadError(QString::fromUtf8("OSS 上传失败: ") + NetworkErrorText::ofStatus(res.status));
}

} // namespace qvl
