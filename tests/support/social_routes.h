// The people side of the backend fake: the six contact lists, remarks, friend requests, profiles, follow,
// remark, unblock and report, answered from data a test edits between calls. Each path can be slowed down
// or made to fail, so tests can hold an answer while the client moves on.
#pragma once

#include "backend_fake.h"

#include <QHash>
#include <QString>

namespace qvl::test {

class SocialRoutes {
public:
    // How a path answers: normally, with HTTP 500, with code 500 in the envelope, or with a wrongly typed data.
    enum class Failure { none, http500, code500, wrongType };

    explicit SocialRoutes(BackendFake &fake);

    // "/im/friends" ... "/im/blocks": arrays of contact objects.
    QHash<QString, FakeJson> lists;
    // user id -> remark
    QHash<qint64, QString> remarks;
    FakeJson received = FakeJson::array();
    FakeJson sent = FakeJson::array();
    // user id -> profile object; a missing id answers code 404.
    QHash<qint64, FakeJson> profiles;
    // Users that follow the signed-in user (checkFollow).
    QList<qint64> followers;

    // Per path: a delay in ms and a failure; reset after no call.
    QHash<QString, int> delayMs;
    QHash<QString, Failure> failures;

    static FakeJson contact(qint64 id, const QString &nickname, bool online = false, int userStatus = 0,
                            const QString &avatar = QString());
    static FakeJson profile(qint64 id, const QString &nickname);

private:
    FakeReply answer(const QString &path, const FakeJson &data);
    BackendFake &_fake;
};

} // namespace qvl::test
