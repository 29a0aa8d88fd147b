// Which messages the user may recall and copy, and the text that is copied.
#pragma once

#include "shared/models/im_models.h"

#include <QString>

namespace qvl {

class MessageActions {
public:
    // The user's own message that the server knows: not system or recalled, not local. No time limit here;
    // the backend decides.
    static bool canRecall(const ImMessage &message, qint64 currentUserId);
    // A system message or a recall placeholder.
    static bool isSystem(const ImMessage &message);
    static bool canCopy(const ImMessage &message);
    // The readable text of a text message; "" for every other kind and for structured content without text.
    static QString copyTextOf(const ImMessage &message);
    // The user's own message not yet acknowledged (id "temp_…").
    static bool isPending(const ImMessage &message);
    // Made on this machine and unknown to the server: "temp_", "tip_" or "gift_" ids.
    static bool isLocal(const ImMessage &message);
};

} // namespace qvl
