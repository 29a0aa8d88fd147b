// The records of instant messaging: messages, conversations with their last message, contacts, gifts,
// user cards, and the search for a media address inside a message's content.
//
// Readers are lenient (a missing key never fails); the few strict keys throw JsonError. Messages and
// conversations are also written back to JSON, which the local chat cache stores and reads again.
#pragma once

#include "shared/utils/json_reader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>

namespace qvl {

// The address of an image, video or sound inside a message's content; empty when none is found.
QString extractMediaUrl(const QString &content);

struct ImMessage {
    QString id;
    QString conversationId;
    qint64 senderId = 0;
    std::optional<qint64> receiverId;
    QString type = QStringLiteral("TEXT");
    QString content;
    std::optional<QString> contentType;
    std::optional<QString> mediaUrl;
    std::optional<qint64> duration; // seconds of a voice or video message
    qint64 status = 1;              // 1 sending, 2 delivered, 3 read, 4 recalled
    std::optional<qint64> createdAt; // microseconds since the epoch
    std::optional<QList<qint64>> mentions;
    std::optional<QString> quotedMessageId;
    std::optional<Json> quotedSnapshot; // an object
    std::optional<qint64> burnAfterRead;
    std::optional<qint64> burnTtlSeconds;
    std::optional<qint64> burnAt;
    std::optional<qint64> burnedAt;
    std::optional<qint64> allowSave;

    static ImMessage fromJson(const Json &json);
    Json toJson() const;
    // The compact text of toJson(), written directly (the cache stores it).
    std::string toJsonText() const;
    // Reads a text of exactly the shape toJsonText writes, giving what fromJson gives for it; none for any
    // other text, which the caller then decodes as JSON and reads with fromJson. Never logs, so it may run
    // off the UI thread. conversationId: the id the texts of one conversation repeat, shared when it is theirs.
    static std::optional<ImMessage> fromJsonText(std::string_view text, const QString &conversationId = QString());
    // The same into m, which must be a blank ImMessage(); false leaves m half read.
    static bool fromJsonText(std::string_view text, ImMessage &m, const QString &conversationId = QString());
    bool operator==(const ImMessage &) const = default;

    // The type rule: a numeric "type" wins, then a "contentType" other than TEXT, then "type"; upper case.
    static QString readType(const JsonReader &r);
};

struct ImLastMessage {
    QString messageId;
    qint64 senderId = 0;
    QString content;
    QString type = QStringLiteral("TEXT");
    std::optional<qint64> createdAt;

    static ImLastMessage fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const ImLastMessage &) const = default;
};

struct ImConversation {
    QString conversationId;
    qint64 type = 1; // 1 one-to-one, 2 group
    QList<qint64> participants;
    std::optional<ImLastMessage> lastMessage;
    qint64 unreadCount = 0;
    bool isPinned = false;
    bool isMuted = false;
    std::optional<qint64> updatedAt;
    std::optional<qint64> targetUserId; // the partner of a one-to-one conversation
    QString name;
    QString avatar;
    qint64 userStatus = 0; // the partner's account status; 1: deleted
    bool targetIsOnline = false;
    std::optional<QString> groupId;
    QStringList memberAvatars;
    QStringList memberFrameIds; // parallel to memberAvatars
    qint64 memberCount = 0;
    qint64 mentionCount = 0;
    QString equippedFrameId;
    QString equippedTitleId;

    // selfId: the signed-in user's id, which tells the partner of a one-to-one conversation.
    static ImConversation fromJson(const Json &json, qint64 selfId);
    Json toJson() const;
    bool operator==(const ImConversation &) const = default;
};

struct ImConversationPage {
    QList<ImConversation> conversations;
};

struct ImContact {
    qint64 userId = 0;
    QString nickname;
    QString avatar;
    std::optional<QString> slogan;
    bool isOnline = false;
    std::optional<qint64> unreadCount;
    qint64 userStatus = 0; // 1: the account was deleted
    QString equippedFrameId;
    QString equippedTitleId;

    static ImContact fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const ImContact &) const = default;
};

struct ImGift {
    qint64 id = 0;
    QString name;
    QString icon;
    qint64 price = 0;
    std::optional<QString> animation;
    qint64 level = 1;
    qint64 currencyType = 1;

    static ImGift fromJson(const Json &json);
    bool operator==(const ImGift &) const = default;
};

struct UserCardData {
    qint64 userId = 0;
    QString nickname;
    QString avatar;
    std::optional<QString> sex;
    std::optional<QString> slogan;

    // A card when the content is a JSON object (beginning with "{") whose userId is above 0.
    static std::optional<UserCardData> fromContent(const QString &content);
    static UserCardData fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const UserCardData &) const = default;
};

} // namespace qvl
