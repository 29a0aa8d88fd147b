// The answer of the global search and its hits.
#pragma once

#include "shared/utils/json_reader.h"

#include <QList>
#include <QString>
#include <optional>

namespace qvl {

struct SearchResultItem {
    QString name;
    QString avatar;
    qint64 refId = 0; // the user, topic or post hit
    QString searchType = QStringLiteral("ALL");
    std::optional<Json> data; // for a post hit, the post's own object
    qint64 userStatus = 0;

    static SearchResultItem fromJson(const Json &json);
};

struct SearchResultResponse {
    qint64 code = 0;
    QString msg;
    QList<SearchResultItem> items;

    // Reads the whole answer; fails when a hit is not an object.
    static SearchResultResponse fromJson(const Json &json);
};

} // namespace qvl
