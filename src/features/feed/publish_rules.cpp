/*
 * Checks a draft's text and image count in a fixed order and reads the backend's JSON answers:
 * success is judged by the answer's code alone, a failure message falls back to a fixed text, and
 * topic lists keep only usable entries.
 */
#include "publish_rules.h"

namespace qvl {

QString PublishRules::validate(const QString &text, int imageCount)
{
    const QString trimmed = text.trimmed();
    // Only the first problem is reported, so a whitespace-only text with no images fails here
    // before any length or image-count check.
    if (trimmed.isEmpty() && imageCount == 0)
        return QStringLiteral("写点什么，或者选一张图片");
    // Length is taken after trimming: 2010 code units of which 15 are surrounding spaces count as
    // 1995 and pass.
    if (trimmed.size() > kMaxTextLength)
        return QStringLiteral("正文最多 ") + QString::number(kMaxTextLength) + QStringLiteral(" 字（当前 ") +
               QString::number(trimmed.size()) + QStringLiteral("）");
    if (imageCount > kMaxImages)
        return QStringLiteral("最多选择 9 张图片");
    return QString();
}

bool PublishRules::canPublish(const QString &text, int imageCount, bool publishing)
{
    return !publishing && validate(text, imageCount).isEmpty();
}

bool PublishRules::isSuccess(const Json &answer)
{
    if (!answer.is_object())
        return false;
    const auto it = answer.find("code");
    // A code sent as a string or as a non-integer number is not success.
    return it != answer.end() && it->is_number_integer() && JsonValue::integer(*it) == 200;
}

QString PublishRules::messageOf(const Json &answer)
{
    QString msg;
    if (answer.is_object()) {
        const Json *v = JsonReader(answer).get("msg");
        try {
            if (v)
                msg = JsonValue::textForm(*v).trimmed();
        } catch (const JsonError &) {
            // nested too deeply to be written: no message of the backend's
        }
    }
    return msg.isEmpty() ? QStringLiteral("发布失败") : msg;
}

QList<Topic> PublishRules::parseTopics(const Json &answer)
{
    QList<Topic> topics;
    if (!isSuccess(answer))
        return topics;
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_array())
        return topics;
    for (const Json &element : *data) {
        if (!element.is_object())
            continue;
        try {
            Topic t = Topic::fromJson(element);
            // Topics whose name is absent or whitespace-only are dropped, since their chip would
            // read "#" alone.
            if (!t.name.value_or(QString()).trimmed().isEmpty())
                topics.append(std::move(t));
        } catch (const JsonError &) {
            // one topic of the wrong shape is left out; the others are still offered
        }
    }
    return topics;
}

} // namespace qvl
