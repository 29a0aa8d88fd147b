// Media messages: which files can be sent as image, video or audio, their size limits, the content JSON
// of a media message, and the address and voice duration read back from a message's content.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace qvl {

class MediaSend {
public:
    static constexpr qint64 kImageLimitBytes = 20971520;  // 20 MiB
    static constexpr qint64 kMediaLimitBytes = 104857600; // 100 MiB, videos and sounds

    // Lower-case extensions without the dot; empty for any other kind.
    static QStringList extensionsOf(const QString &kind);
    // The size limit of "IMAGE", "VIDEO" or "VOICE"; 0 for any other kind.
    static qint64 limitOf(const QString &kind);
    // The message shown when a file is above its kind's limit.
    static QString limitMessageOf(const QString &kind);
    // "" when a file of that many bytes may be sent (exactly the limit may); else the limit message.
    static QString sizeRefusal(const QString &kind, qint64 bytes);

    // "IMAGE", "VIDEO" or "VOICE" by the name's extension (any case); "" otherwise.
    static QString contentTypeOfPath(const QString &name);
    // The name a picked file is uploaded under: the last part of its path ("/" or "\" separated).
    static QString uploadNameOf(const QString &path);

    // {"fileUrl":address} and {"fileUrl":address,"duration":0}, compact.
    static QString imageContent(const QString &address);
    static QString voiceContent(const QString &address);
    static bool isUploadOk(const std::optional<QString> &address);

    // The media address in a content (an address, a JSON object, or a text holding one); "" when none.
    static QString urlOf(const QString &content);
    // The "duration" of a JSON object content in seconds; 0 when none or negative.
    static qint64 durationOf(const QString &content);
};

} // namespace qvl
