#include "notice_dispatcher.h"

#include "shared/api/dynamic_api.h"
#include "shared/services/opener_service.h"
#include "shared/services/toast.h"

#include <exception>

namespace qvl {

namespace {
QCoro::Task<void> showMessage(NoticeAction action)
{
    Toast::show(QStringLiteral("通知"), action.message);
    co_return;
}
} // namespace

NoticeDispatcher::Table NoticeDispatcher::defaults()
{
    return {
        {NoticeTarget::none, showMessage},
        {NoticeTarget::profile,
         [](NoticeAction action) -> QCoro::Task<void> {
             OpenerService::instance().openProfileCard(action.id);
             co_return;
         }},
        {NoticeTarget::dynamic, [](NoticeAction action) { return openDynamic(action.id); }},
    };
}

NoticeDispatcher::Table &NoticeDispatcher::table()
{
    static Table t = defaults();
    return t;
}

QCoro::Task<void> NoticeDispatcher::open(UserNotice notice)
{
    NoticeAction action = NoticeActionResolver::resolve(notice);
    const Table &t = table();
    auto it = t.find(action.target);
    if (action.target == NoticeTarget::none || action.id < 1 || it == t.end() || !it->second) {
        if (action.message.isEmpty())
            action.message = QStringLiteral("暂不支持打开该类型通知");
        action.target = NoticeTarget::none;
        it = t.find(NoticeTarget::none);
        if (it == t.end() || !it->second)
            co_return;
    }
    const Opener opener = it->second; // the table may change while the opener runs
    co_await opener(action);
}

QCoro::Task<void> NoticeDispatcher::openDynamic(qint64 postId)
{
    try {
        const std::optional<DynamicItem> post = co_await DynamicApi::getDynamicDetail(postId);
        if (!post) {
            Toast::error(QStringLiteral("动态已删除或不可见"));
            co_return;
        }
        co_await OpenerService::instance().openPost(*post);
    } catch (const std::exception &e) {
        Toast::error(QStringLiteral("打开动态失败：") + QString::fromUtf8(e.what()));
    }
}

} // namespace qvl
