#include "notice_action_resolver.h"

#include "shared/utils/json_reader.h"

#include <optional>

namespace qvl {

namespace {
NoticeAction message(const QString &text)
{
    return NoticeAction{NoticeTarget::none, 0, text};
}

// The reference id as a decimal number after trimming; an empty reference is none.
std::optional<qint64> refIdOf(const UserNotice &notice)
{
    const QString ref = notice.refId.trimmed();
    if (ref.isEmpty())
        return std::nullopt;
    return JsonValue::parseDecimal(ref);
}

NoticeAction profileOf(qint64 userId)
{
    if (userId < 1)
        return message(QStringLiteral("该通知缺少用户信息"));
    return NoticeAction{NoticeTarget::profile, userId, QString()};
}
} // namespace

QString NoticeAction::textOf(NoticeTarget target)
{
    switch (target) {
    case NoticeTarget::none:
        return QStringLiteral("NoticeTarget.none");
    case NoticeTarget::profile:
        return QStringLiteral("NoticeTarget.profile");
    case NoticeTarget::dynamic:
        return QStringLiteral("NoticeTarget.dynamic");
    }
    return QString();
}

NoticeAction NoticeActionResolver::resolve(const UserNotice &notice)
{
    const QString type = notice.messageType.trimmed().toUpper();
    if (type == QLatin1String("ORDER"))
        return message(QStringLiteral("订单通知请到手机端订单页查看"));
    if (type == QLatin1String("FOLLOW") || type == QLatin1String("FANS"))
        return profileOf(refIdOf(notice).value_or(notice.targetUserId));
    if (type == QLatin1String("LIKE"))
        return profileOf(notice.targetUserId);
    if (type == QLatin1String("COMMENT") || type == QLatin1String("COLLECT")) {
        const auto postId = refIdOf(notice);
        if (!postId || *postId < 1)
            return message(QStringLiteral("该通知缺少动态信息"));
        return NoticeAction{NoticeTarget::dynamic, *postId, QString()};
    }
    return message(QStringLiteral("暂不支持打开该类型通知"));
}

} // namespace qvl
