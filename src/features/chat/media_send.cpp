/*
 * Static helpers for media messages. The extension and size tables decide what may be sent, and
 * contentTypeOfPath and uploadNameOf prepare a picked file. imageContent and voiceContent wrap an
 * uploaded address in compact content JSON. urlOf and durationOf read the address and the length
 * back out of received content, whatever shape it takes.
 */
#include "media_send.h"

#include "shared/utils/json_reader.h"

#include <cmath>

namespace qvl {

QStringList MediaSend::extensionsOf(const QString &kind)
{
    // Kinds are compared case-sensitively, so "image" gets an empty list. The lists hold
    // lower-case extensions, which is why contentTypeOfPath lowers the name before matching.
    if (kind == QLatin1String("IMAGE"))
        return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
                QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("heic")};
    if (kind == QLatin1String("VIDEO"))
        return {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("avi"),
                QStringLiteral("mkv"), QStringLiteral("webm")};
    if (kind == QLatin1String("VOICE"))
        return {QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("wav"),
                QStringLiteral("ogg"), QStringLiteral("opus"), QStringLiteral("flac"), QStringLiteral("amr")};
    return {};
}

qint64 MediaSend::limitOf(const QString &kind)
{
    if (kind == QLatin1String("IMAGE"))
        return kImageLimitBytes;
    if (kind == QLatin1String("VIDEO") || kind == QLatin1String("VOICE"))
        return kMediaLimitBytes;
    // For an unknown kind the limit is 0, so sizeRefusal refuses any file of one byte or more and
    // passes only an empty one.
    return 0;
}

QString MediaSend::limitMessageOf(const QString &kind)
{
    if (kind == QLatin1String("IMAGE"))
        return QStringLiteral("图片不能超过 20MB");
    // Every kind other than IMAGE, unknown kinds included, gets the 100MB message.
    return QStringLiteral("文件不能超过 100MB");
}

QString MediaSend::sizeRefusal(const QString &kind, qint64 bytes)
{
    // The test is strictly greater, so an image of exactly 20971520 bytes gives "" and one of
    // 20971521 bytes gives the message.
    return bytes > limitOf(kind) ? limitMessageOf(kind) : QString();
}

QString MediaSend::contentTypeOfPath(const QString &name)
{
    const QString lower = name.toLower();
    // Only the last dot counts: "clip.final.MP4" gives "mp4" and so VIDEO. A trailing dot leaves
    // an empty extension, which matches nothing.
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString ext = lower.mid(dot + 1);
    // Kinds are tried in the order IMAGE, VIDEO, VOICE, and the first list that holds the
    // extension wins.
    for (const char *kind : {"IMAGE", "VIDEO", "VOICE"})
        if (extensionsOf(QLatin1String(kind)).contains(ext))
            return QLatin1String(kind);
    return QString();
}

QString MediaSend::uploadNameOf(const QString &path)
{
    // lastIndexOf gives -1 when a separator is absent, so taking the larger index handles mixed
    // separators. With no separator at all, mid(0) returns the whole path; "C:\a/b\c.png" gives
    // "c.png".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString MediaSend::imageContent(const QString &address)
{
    Json c = Json::object();
    c["fileUrl"] = address.toStdString();
    return JsonValue::compact(c);
}

QString MediaSend::voiceContent(const QString &address)
{
    Json c = Json::object();
    c["fileUrl"] = address.toStdString();
    // The duration is always 0, so durationOf reads this content back as no length.
    c["duration"] = 0;
    return JsonValue::compact(c);
}

bool MediaSend::isUploadOk(const std::optional<QString> &address)
{
    // An absent, empty or whitespace-only address counts as a failed upload.
    return address && !address->trimmed().isEmpty();
}

QString MediaSend::urlOf(const QString &content)
{
    const QString text = content.trimmed();
    if (text.isEmpty())
        return QString();
    // A bare address is returned as it is, after trimming.
    if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://")))
        return text;
    // Any other text that does not open with a brace has no address, even if it mentions one
    // later.
    if (!text.startsWith(QLatin1Char('{')))
        return QString();
    if (const auto json = JsonValue::decode(text); json && json->is_object()) {
        const JsonReader r(*json);
        // Keys are tried in this order. A key that is present but blank falls through to the next
        // one.
        for (const char *key : {"fileUrl", "url", "mediaUrl", "src"}) {
            if (!r.has(key))
                continue;
            try {
                const QString value = r.text(key).trimmed();
                if (!value.isEmpty())
                    return value;
            } catch (const JsonError &) {
                // nested too deeply for a text form: no address there
            }
        }
    }
    // Not JSON (such as the text form of a map, "{fileUrl: https://…}"): the first address in the text.
    const qsizetype at = text.indexOf(QLatin1String("http"));
    if (at < 0)
        return QString();
    qsizetype end = at;
    while (end < text.size()) {
        const QChar c = text[end];
        if (c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char('}') || c == QLatin1Char('"') ||
            c == QLatin1Char('\'') || c == QLatin1Char(')'))
            break;
        ++end;
    }
    const QString piece = text.mid(at, end - at).trimmed();
    return piece.startsWith(QLatin1String("http")) ? piece : QString();
}

qint64 MediaSend::durationOf(const QString &content)
{
    const QString text = content.trimmed();
    // Only an object can carry a duration; plain text or an address gives 0.
    if (!text.startsWith(QLatin1Char('{')))
        return 0;
    const auto json = JsonValue::decode(text);
    if (!json || !json->is_object())
        return 0;
    const auto it = json->find("duration");
    if (it == json->end())
        return 0;
    std::optional<qint64> seconds;
    // An integer is taken as it is, a float goes through JsonValue::truncate, and a string is
    // parsed as a decimal after trimming. Any other JSON type leaves no value.
    if (it->is_number_integer())
        seconds = JsonValue::integer(*it);
    else if (it->is_number_float())
        seconds = JsonValue::truncate(it->get<double>());
    else if (it->is_string())
        seconds = JsonValue::parseDecimal(QString::fromStdString(it->get_ref<const std::string &>()).trimmed());
    // A missing, unparsable, zero or negative value gives 0.
    return seconds && *seconds > 0 ? *seconds : 0;
}

} // namespace qvl
