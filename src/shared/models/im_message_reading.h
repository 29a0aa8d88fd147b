// What the reading of a message shares between its JSON reader (im_message.cpp) and the chat cache's
// payload codec (im_message_payload.cpp).
#pragma once

#include "shared/models/im_models.h"

#include <QString>
#include <optional>

namespace qvl::im_message_reading {

// The content as text, and decoded once when it is (or looks like) a JSON object.
struct ContentForms {
    std::optional<QString> raw;
    std::optional<Json> decoded; // set when raw begins with "{"
};

// The type rule on the text forms of "contentType" and "type" (empty when not present).
QString typeFrom(const QString &contentTypeText, const QString &typeText);
// given: the text form of "mediaUrl" when present.
std::optional<QString> readMediaUrl(const std::optional<QString> &given, const ContentForms &f);
// given: "duration" when it is a JSON integer within 64 bits.
std::optional<qint64> readDuration(const std::optional<qint64> &given, const ContentForms &f);
// The object, unless the compact writer would refuse it (too deep).
std::optional<Json> copyObject(const Json &object);

} // namespace qvl::im_message_reading
