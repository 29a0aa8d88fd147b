// What the rows of the open conversation show beyond the message list's own roles: which addresses may be
// loaded as images (http and https only), and the recommended-user card's display values.
#pragma once

#include "shared/models/im_models.h"

#include <QString>

namespace qvl {

// What the recommended-user card shows.
struct UserCardView {
    QString name;         // the nickname, else "用户<id>"
    QString genderSymbol; // "♂" for sex "1", "♀" for "2", else ""
    bool female = false;
    QString slogan;       // trimmed; "" shows no slogan box
    QString avatar;       // an http or https address, else "" (the placeholder)
    bool operator==(const UserCardView &) const = default;
};

class MessageRowDisplay {
public:
    // The trimmed address when it is http or https (any letter case) with a host; else "". Avatars, message
    // images and gift icons load only through it.
    static QString imageSource(const QString &address);
    static UserCardView cardOf(const UserCardData &card);
};

} // namespace qvl
