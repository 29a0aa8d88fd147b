// The id of a one-to-one conversation: the two user ids, smaller first, joined by "_".
#pragma once

#include <QString>
#include <QtGlobal>

namespace qvl {

class ConversationId {
public:
    // Empty when either id is below 1. Ids are compared as numbers: 9 and 10 give "9_10".
    static QString single(qint64 a, qint64 b);
};

} // namespace qvl
