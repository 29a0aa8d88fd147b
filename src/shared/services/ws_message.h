// The envelope of every realtime frame, in both directions: a JSON object with a type, optional fields
// and a data map with the type's payload. Written as compact JSON with its keys in field order.
#pragma once

#include <QMetaType>
#include <QString>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace qvl {

using Json = nlohmann::ordered_json;

// A frame that is not a JSON object, or a field of the wrong type.
class WsParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WsMessage {
    QString type;
    std::optional<QString> messageId;
    std::optional<qint64> senderId;
    std::optional<qint64> receiverId;
    std::optional<QString> conversationId;
    std::optional<QString> content;
    std::optional<qint64> timestamp;
    std::optional<qint64> code;
    std::optional<QString> errorMsg;
    std::optional<QString> reason;
    std::optional<Json> data; // always an object when set

    WsMessage() = default;
    explicit WsMessage(QString type, std::optional<Json> data = std::nullopt)
        : type(std::move(type)), data(std::move(data)) {}

    // Parses one frame text; throws WsParseError.
    static WsMessage fromJson(const QString &text);
    static WsMessage fromJson(const QByteArray &utf8);
    static WsMessage fromJson(std::string_view utf8);

    // The frame text; throws Json's type_error only when data holds what JSON cannot carry.
    QString toJson() const;
    std::string toJsonUtf8() const;
    // "WsMessage(type: CHAT, senderId: 5, receiverId: null)"
    QString toString() const;

    bool operator==(const WsMessage &o) const = default;

    static WsMessage heartbeat();
    static WsMessage auth(const QString &token);
    static WsMessage chat(const QString &content, const QString &contentType, qint64 toUserId);
    static WsMessage groupChat(const QString &content, const QString &contentType, const QString &groupId);
    static WsMessage gift(qint64 count, qint64 giftId, const QString &message, qint64 toUserId);

    // A data value as text: a string as it is, any other value in its text form; none when absent or null.
    std::optional<QString> dataText(const char *key) const;
    // A data value that is a JSON string; none otherwise.
    std::optional<QString> dataString(const char *key) const;
};

// The text form of a JSON value (JsonValue::textForm): integers in decimal, reals in shortest form,
// true/false, arrays as "[a, b]", objects as "{k: v, k2: v2}" (no quotes, so not JSON). Throws JsonError
// for a value nested deeper than JsonValue::kMaxDepth.
QString jsonTextForm(const Json &value);

// What the connection service does with one parsed incoming frame. Pure, so it can be checked alone.
struct WsFrameAction {
    enum Kind { publishKind, onlineCountKind, heartbeatAckKind, contentToastKind, forceLogoutKind };
    Kind kind = publishKind;
    bool alsoPublish = true;                // ONLINE_COUNT is consumed and published
    qint64 onlineCount = 0;                 // onlineCountKind: the count to keep (the old one when unreadable)
    QString toastText;                      // contentToastKind
    std::optional<QString> reasonCode;      // forceLogoutKind: trimmed, never empty
    std::optional<QString> noticeText;      // forceLogoutKind

    static WsFrameAction of(const WsMessage &message, qint64 currentOnlineCount);
};

} // namespace qvl

Q_DECLARE_METATYPE(qvl::WsMessage)
