/*
 * Builds the shown list from the current rows and a fetched page, keyed by message id, then sorts
 * the result newest first with the comparator that normalize also uses.
 */
#include "message_merge.h"

#include <QHash>
#include <algorithm>

namespace qvl {

QList<ImMessage> MessageMerge::mergePage(const QList<ImMessage> &current, const QList<ImMessage> &page)
{
    QList<ImMessage> result;
    result.reserve(current.size() + page.size());
    QHash<QString, qsizetype> rowOf; // id -> index in result
    rowOf.reserve(current.size() + page.size());
    // Records each id's index in result on first sight. A later copy replaces that slot only when
    // its status is strictly higher, so a shown status-2 copy gives way in place to a page's
    // status-4 copy.
    auto take = [&](const ImMessage &m, bool keepWithoutId) {
        if (m.id.isEmpty()) {
            if (keepWithoutId)
                result << m;
            return;
        }
        const auto it = rowOf.constFind(m.id);
        if (it == rowOf.cend()) {
            rowOf.insert(m.id, result.size());
            result << m;
        } else if (m.status > result[*it].status) {
            result[*it] = m;
        }
    };
    // The current rows go in first, so on equal status the shown copy stays.
    for (const ImMessage &m : current)
        take(m, true);
    for (const ImMessage &m : page)
        take(m, false);
    std::sort(result.begin(), result.end(), _cmpNewestFirst);
    return result;
}

QList<ImMessage> MessageMerge::normalize(const QList<ImMessage> &messages)
{
    QList<ImMessage> sorted = messages;
    std::sort(sorted.begin(), sorted.end(), _cmpNewestFirst);
    return sorted;
}

qint64 MessageMerge::_ts(const ImMessage &m)
{
    return m.createdAt ? IsoTime::floorMs(*m.createdAt) : 0;
}

bool MessageMerge::_cmpNewestFirst(const ImMessage &a, const ImMessage &b)
{
    // Dated messages sort before undated ones; ties then fall to the millisecond time and then to
    // the id.
    if (a.createdAt.has_value() != b.createdAt.has_value())
        return a.createdAt.has_value();
    const qint64 ta = _ts(a), tb = _ts(b);
    if (ta != tb)
        return ta > tb;
    return b.id < a.id;
}

} // namespace qvl
