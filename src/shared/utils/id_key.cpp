/*
 * Converts between positive ids and their decimal text; zero, negative values and unparsable text
 * all mean none.
 */
#include "id_key.h"

namespace qvl {

QString IdKey::of(qint64 id) { return id > 0 ? QString::number(id) : QString(); }

qint64 IdKey::idOf(const QString &key)
{
    bool ok = false;
    const qint64 id = key.toLongLong(&ok);
    return ok && id > 0 ? id : 0;
}

} // namespace qvl
