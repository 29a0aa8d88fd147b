// Merging a page of messages (from the backend or the cache) into the shown list: one message per id,
// newest first.
#pragma once

#include "shared/models/im_models.h"

#include <QList>

namespace qvl {

class MessageMerge {
public:
    // The shown messages, then the page's new ones, de-duplicated by id and sorted newest first. Of two
    // copies of one id the one with the higher status wins (a recall or a read receipt that happened while
    // the conversation was closed shows); on equal status the shown copy stays. Messages without an id
    // stay when shown and are dropped from the page.
    static QList<ImMessage> mergePage(const QList<ImMessage> &current, const QList<ImMessage> &page);
    // The same messages, sorted newest first.
    static QList<ImMessage> normalize(const QList<ImMessage> &messages);

    // The newest-first order: later creation time (to the millisecond) first, undated last, then the
    // greater id (compared as texts) first.
    static bool _cmpNewestFirst(const ImMessage &a, const ImMessage &b);
    // Milliseconds since the epoch, rounded down; 0 for an undated message.
    static qint64 _ts(const ImMessage &message);
};

} // namespace qvl
