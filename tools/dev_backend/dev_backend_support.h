// What the parts of the development backend share: lenient readers of what the client sends, file
// names and types, message previews and the notice codes.
#pragma once

#include "dev_backend.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <cstdint>
#include <string>

namespace qvl::dev {

// Readers of what the client sends: a missing key or another type gives the fallback, never a throw.
inline std::int64_t jInt(const Json &j, const char *key, std::int64_t fallback = 0)
{
    if (!j.is_object() || !j.contains(key))
        return fallback;
    const Json &v = j[key];
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    if (v.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

inline std::string jText(const Json &j, const char *key)
{
    if (!j.is_object() || !j.contains(key) || !j[key].is_string())
        return {};
    return j[key].get<std::string>();
}

inline bool jFlag(const Json &j, const char *key)
{
    if (!j.is_object() || !j.contains(key))
        return false;
    const Json &v = j[key];
    return (v.is_boolean() && v.get<bool>()) || (v.is_number_integer() && v.get<std::int64_t>() == 1);
}

inline std::int64_t idOf(const Json &v) { return v.is_number_integer() ? v.get<std::int64_t>() : 0; }

// A key of a stored record without the undefined behaviour of a const look-up of a missing key.
inline const Json &at(const Json &o, const char *key)
{
    static const Json none;
    if (!o.is_object())
        return none;
    const auto it = o.find(key);
    return it == o.end() ? none : *it;
}

inline QString mimeOf(const QString &name)
{
    const QString ext = QFileInfo(name).suffix().toLower();
    if (ext == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (ext == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    if (ext == QLatin1String("mp4"))
        return QStringLiteral("video/mp4");
    if (ext == QLatin1String("mp3"))
        return QStringLiteral("audio/mpeg");
    return QStringLiteral("application/octet-stream");
}

// A file name safe to keep as one path segment: letters, digits, dot, dash and underscore.
inline QString safeName(const QString &name)
{
    QString base = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    QString out;
    for (const QChar c : base)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_') ? c : QLatin1Char('_');
    if (out.isEmpty() || out.startsWith(QLatin1Char('.')))
        out.prepend(QStringLiteral("file"));
    return out.left(80);
}

inline std::string previewOf(const Json &m)
{
    const std::string type = m.value("type", std::string("TEXT"));
    if (type == "IMAGE")
        return "[图片]";
    if (type == "VOICE")
        return "[语音]";
    if (type == "VIDEO")
        return "[视频]";
    if (type == "GIFT")
        return "[礼物]";
    if (type == "USER_CARD")
        return "[名片]";
    return m.value("content", std::string());
}

inline const char *const kNoticeCodes[] = {"FOLLOW", "FANS", "COMMENT", "LIKE", "COLLECT", "ORDER"};

inline int categoryOfCode(const std::string &code)
{
    if (code == "FOLLOW" || code == "FANS")
        return 2;
    if (code == "COMMENT")
        return 3;
    if (code == "LIKE")
        return 7;
    if (code == "COLLECT")
        return 4;
    return 6;
}

} // namespace qvl::dev
