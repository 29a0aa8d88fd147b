// Paths and queries built safely: every path segment that holds an id or user input is percent-encoded,
// and query values are encoded with "+" included. Real ids such as "5_9" and "g_12" go out unchanged.
#pragma once

#include "shared/services/request_service.h"

#include <QString>
#include <QStringList>

namespace qvl {

class UrlBuilder {
public:
    // "/im/conversation" + segments -> "/im/conversation/<seg1>/<seg2>", each segment percent-encoded.
    static QString path(const QString &fixedPrefix, const QStringList &segments = {});
    static QString segment(const QString &value);
    // "a=1&b=x%2By" from an ordered query.
    static QString query(const Query &query);
};

} // namespace qvl
