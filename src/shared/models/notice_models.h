// The user notices: one page of a category and one notice. Times stay the backend's texts.
#pragma once

#include "shared/utils/json_reader.h"

#include <QList>
#include <QString>
#include <optional>

namespace qvl {

struct UserNotice {
    qint64 id = 0;
    qint64 userId = 0; // the addressee
    QString messageType;
    QString title;
    QString content;
    std::optional<QString> extraData;
    qint64 isRead = 0; // 1 read, 0 unread
    std::optional<QString> readTime;
    qint64 isDeleted = 0;
    std::optional<QString> sendTime;
    std::optional<QString> createTime;
    QString refId;
    qint64 targetUserId = 0; // the user the notice is about: who followed, liked, commented

    static UserNotice fromJson(const Json &json);
    // A copy marked read; every other field unchanged.
    UserNotice copyWith() const;
    QString displayTime() const;
    bool operator==(const UserNotice &) const = default;
};

struct UserNoticePage {
    std::optional<QString> msg;
    qint64 code = 500;
    QList<UserNotice> records;

    // Reads the whole answer body.
    static UserNoticePage fromJson(const Json &json);
};

} // namespace qvl
