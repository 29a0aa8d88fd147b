// Ids on their way through QML. A record's id is 64-bit, while a QML int holds 32 bits and a JS number
// holds integers exactly only up to 2^53: a view gets an id as its decimal text (a "…Key" role or
// property) and hands that text back ("…ByKey" calls), never as a number.
#pragma once

#include <QString>

#include <optional>

namespace qvl {

class IdKey {
public:
    // The decimal text of an id; "" for none (0 or less).
    static QString of(qint64 id);
    static QString of(const std::optional<qint64> &id) { return id ? of(*id) : QString(); }
    // The id a key names: a decimal integer above 0 within 64 bits, else 0 (none).
    static qint64 idOf(const QString &key);
};

} // namespace qvl
