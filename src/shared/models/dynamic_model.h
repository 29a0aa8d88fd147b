// The records of posts: a post, its topics, its comments with their authors, and the two list envelopes.
// Every key is strict: a present value of another JSON type makes the whole read fail.
#pragma once

#include "shared/utils/json_reader.h"

#include <QList>
#include <QString>
#include <optional>

namespace qvl {

struct Topic {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<qint64> status;

    static Topic fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const Topic &) const = default;
};

struct DynamicItem {
    qint64 id = 0;
    QString userAvatar;
    QString userName;
    QString nickName;
    QString content;
    qint64 likeCount = 0;
    qint64 followCount = 0;
    qint64 commentCount = 0;
    bool isLike = false;
    bool isCollect = false;
    QString contentUrl; // image addresses joined by commas, or one video address
    QString createTime;
    QString coverUrl;
    qint64 duration = 0; // 1 or more: a video
    QList<Topic> topics;
    bool isFollow = false;
    bool isSelf = false;
    qint64 contentType = 1;
    qint64 showLocation = 1;
    QString locationText;
    qint64 userId = 0;
    qint64 onLine = 0;
    qint64 isCity = 0;
    double distance = 0.0; // metres
    qint64 anonymous = 0;
    qint64 isAi = 0;
    QString equippedFrameId;
    QString equippedTitleId;
    qint64 userStatus = 0;
    qint64 teenagerMode = 0;

    static DynamicItem fromJson(const Json &json);
    Json toJson() const;
    DynamicItem copyWith(std::optional<qint64> likeCount = std::nullopt, std::optional<qint64> commentCount = std::nullopt,
                         std::optional<bool> isLike = std::nullopt, std::optional<bool> isCollect = std::nullopt) const;
    bool operator==(const DynamicItem &) const = default;
};

// A post's "topics": a list's object elements, others skipped; anything but a list gives none.
QList<Topic> _parseTopics(const Json *value);

struct CommentUser {
    qint64 userId = 0;
    QString nickName;
    QString userAvatar;
    qint64 userStatus = 0;

    static CommentUser fromJson(const Json &json);
    bool operator==(const CommentUser &) const = default;
};

struct DynamicComment {
    qint64 id = 0;
    qint64 userId = 0;
    QString userAvatar;
    QString nickName;
    QString content;
    QString createTime;
    QString timeAgo;
    qint64 likeCount = 0;
    bool isLike = false;
    std::optional<qint64> rootId; // the top-level comment of the thread
    QList<DynamicComment> children;
    std::optional<QString> replyToNickName;
    bool anonymous = false;
    qint64 userStatus = 0;

    // Replies are read down to kMaxDepth levels below the top; deeper levels are dropped unread.
    static constexpr int kMaxDepth = 64;
    static DynamicComment fromJson(const Json &json, int depth = 0);
    bool operator==(const DynamicComment &) const = default;
};

struct DynamicListResponse {
    std::optional<QString> msg;
    qint64 code = 500;
    qint64 total = 0;
    QList<DynamicItem> rows;
    // The request failed on the way to the server: it may succeed once the network is back.
    bool networkFault = false;

    static DynamicListResponse fromJson(const Json &json);
};

struct DynamicCommentListResponse {
    QList<DynamicComment> rows;
    // Why the comments could not be read (the request failed or the backend refused); empty when they were
    // read, so that a failure never passes for a post without comments.
    QString error;
    // The request failed on the way to the server: it may succeed once the network is back.
    bool networkFault = false;

    static DynamicCommentListResponse fromJson(const Json &json);
};

} // namespace qvl
