// The publish dialog's checks and the readers of the publish and topic-search answers.
#pragma once

#include "shared/models/dynamic_model.h"

#include <QList>
#include <QString>

namespace qvl {

class PublishRules {
public:
    static constexpr int kMaxTextLength = 2000; // UTF-16 code units of the trimmed text
    static constexpr int kMaxImages = 9;

    // The first problem of the draft, or "": nothing written and no image; a text that is too long; too
    // many images.
    static QString validate(const QString &text, int imageCount);
    static bool canPublish(const QString &text, int imageCount, bool publishing);
    // The answer's "code" is the integer 200.
    static bool isSuccess(const Json &answer);
    // The trimmed text of the answer's "msg", or "发布失败".
    static QString messageOf(const Json &answer);
    // The named topics of a successful topic-list answer, in order.
    static QList<Topic> parseTopics(const Json &answer);
};

} // namespace qvl
