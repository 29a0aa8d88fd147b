#include "features/profile/profile_controller.h"

#include "core/session_bootstrap.h"
#include "features/profile/profile_optimistic.h"
#include "shared/api/im_api.h"
#include "shared/api/user_service.h"
#include "shared/models/conversation_id.h"
#include "shared/services/opener_service.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"

#include <QPointer>

namespace qvl {

namespace {
QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }
} // namespace

ProfileController::ProfileController(QObject *parent) : QObject(parent)
{
    _sessionWatch = connect(&SessionEvents::instance(), &SessionEvents::generationChanged, this,
                            &ProfileController::resetForNewSession);
}

ProfileController::~ProfileController() { disconnect(_sessionWatch); }

void ProfileController::setRemarkDraft(const QString &draft)
{
    if (draft == _remarkDraft)
        return;
    _remarkDraft = draft;
    emit remarkDraftChanged();
}

QString ProfileController::nicknameLine() const
{
    if (!_profile)
        return {};
    const QString remark = _remark.trimmed();
    const QString name = ProfileDisplay::name(*_profile);
    if (remark.isEmpty() || remark == name)
        return {};
    return QStringLiteral("昵称：") + name;
}

ProfileController::Status ProfileController::status() const
{
    if (_profile && _profile->userStatus == 1)
        return Status::Cancelled;
    return _profile && _profile->isOnline ? Status::Online : Status::Offline;
}

QStringList ProfileController::statLabels() const
{
    QStringList out;
    if (_profile)
        for (const ProfileStat &s : ProfileDisplay::stats(*_profile))
            out << s.label;
    return out;
}

QStringList ProfileController::statCounts() const
{
    QStringList out;
    if (_profile)
        for (const ProfileStat &s : ProfileDisplay::stats(*_profile))
            out << QString::number(s.count);
    return out;
}

void ProfileController::setLoading(bool v)
{
    if (v == _loading)
        return;
    _loading = v;
    emit loadingChanged();
}

void ProfileController::setError(const QString &e)
{
    if (e == _error)
        return;
    _error = e;
    emit errorChanged();
}

void ProfileController::clearCard()
{
    _profile.reset();
    _remark.clear();
    _followsMe.reset();
    emit profileChanged();
}

QCoro::Task<void> ProfileController::open(qint64 userId)
{
    QPointer<ProfileController> self(this);
    const int seq = ++_seq;
    _openedId = userId;
    clearCard();
    if (userId <= 0) {
        setLoading(false);
        setError(QStringLiteral("用户 ID 无效"));
        co_return;
    }
    setError(QString());
    setLoading(true);
    std::optional<UserProfileInfo> profile;
    QString failure;
    try {
        profile = co_await UserService::getUserProfile(QString::number(userId));
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self || seq != _seq)
        co_return; // the card was opened again meanwhile
    if (!failure.isEmpty()) {
        setError(QStringLiteral("资料加载失败：") + failure);
    } else if (!profile) {
        setError(QStringLiteral("资料加载失败"));
    } else {
        _profile = std::move(profile);
        emit profileChanged();
        loadFollowsMe(userId, seq);
        loadRemark(userId, seq);
    }
    setLoading(false);
}

QCoro::Task<void> ProfileController::loadFollowsMe(qint64 userId, int seq)
{
    QPointer<ProfileController> self(this);
    try {
        const bool follows = co_await UserService::checkIfFollowsMe(userId);
        if (!self || seq != _seq)
            co_return;
        _followsMe = follows;
        emit profileChanged();
    } catch (const std::exception &) {
        // the relation chip then goes without it
    }
}

QCoro::Task<void> ProfileController::loadRemark(qint64 userId, int seq)
{
    QPointer<ProfileController> self(this);
    try {
        const QMap<qint64, QString> remarks = co_await ImApi::getMyRemarks();
        if (!self || seq != _seq)
            co_return;
        _remark = remarks.value(userId);
        emit profileChanged();
    } catch (const std::exception &) {
        // the name then falls back to the nickname
    }
}

QCoro::Task<void> ProfileController::toggleFollow()
{
    if (!_profile || _followBusy)
        co_return;
    if (!ProfileDisplay::canInteract(*_profile)) {
        Toast::error(QStringLiteral("该用户已注销，无法关注"));
        co_return;
    }
    QPointer<ProfileController> self(this);
    const int seq = _seq;
    const UserProfileInfo held = *_profile;
    const bool following = !held.isFollowByCurrentUser;
    _followBusy = true;
    emit followBusyChanged();
    _profile = ProfileOptimistic::toggleFollow(held);
    emit profileChanged();
    bool ok = false;
    QString failure;
    try {
        ok = following ? co_await UserService::followUser(held.userId) : co_await UserService::cancelFollowUser(held.userId);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    const bool sameCard = seq == _seq;
    if (failure.isEmpty() && ok) {
        Toast::success(following ? QStringLiteral("已关注") : QStringLiteral("已取消关注"));
    } else {
        if (sameCard) {
            _profile = held;
            emit profileChanged();
        }
        Toast::error(!failure.isEmpty() ? QStringLiteral("操作失败：") + failure
                                        : (following ? QStringLiteral("关注失败") : QStringLiteral("取消关注失败")));
    }
    _followBusy = false;
    emit followBusyChanged();
}

QString ProfileController::beginEditRemark()
{
    setRemarkDraft(_remark);
    return _remarkDraft;
}

QCoro::Task<bool> ProfileController::saveRemark()
{
    const qint64 id = userId();
    if (id == 0 || _savingRemark)
        co_return false;
    QPointer<ProfileController> self(this);
    const int seq = _seq;
    const QString text = _remarkDraft.trimmed();
    _savingRemark = true;
    emit savingRemarkChanged();
    bool ok = false;
    QString failure;
    try {
        ok = co_await ImApi::saveRemark(id, text);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return false;
    if (failure.isEmpty() && ok) {
        if (seq == _seq) {
            _remark = text;
            emit profileChanged();
        }
        Toast::success(text.isEmpty() ? QStringLiteral("已删除备注") : QStringLiteral("备注已保存"));
    } else {
        Toast::error(failure.isEmpty() ? QStringLiteral("备注保存失败") : QStringLiteral("备注保存失败：") + failure);
    }
    _savingRemark = false;
    emit savingRemarkChanged();
    co_return failure.isEmpty() && ok;
}

QCoro::Task<bool> ProfileController::report(QString reason)
{
    const qint64 id = userId();
    if (id == 0 || _reporting)
        co_return false;
    if (!ProfileDisplay::isValidReportReason(reason)) {
        Toast::error(QStringLiteral("请选择或填写举报原因"));
        co_return false;
    }
    QPointer<ProfileController> self(this);
    _reporting = true;
    emit reportingChanged();
    bool ok = false;
    QString failure;
    try {
        ok = co_await UserService::reportUser(reason.trimmed(), id);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return false;
    if (!failure.isEmpty())
        Toast::error(QStringLiteral("举报失败：") + failure);
    else if (ok)
        Toast::success(QStringLiteral("举报已提交，我们会尽快处理"));
    else
        Toast::error(QStringLiteral("举报提交失败，请稍后重试"));
    _reporting = false;
    emit reportingChanged();
    co_return failure.isEmpty() && ok;
}

QCoro::Task<void> ProfileController::openChat()
{
    if (!_profile)
        co_return;
    const UserProfileInfo p = *_profile;
    if (const QString reason = ProfileDisplay::chatBlockReason(p); !reason.isEmpty()) {
        Toast::error(reason);
        co_return;
    }
    const qint64 self = StorageService::to().userId().value_or(0);
    if (self <= 0) {
        Toast::error(QStringLiteral("登录状态异常，请重新登录"));
        co_return;
    }
    const QString id = ConversationId::single(self, p.userId);
    if (id.isEmpty() || p.userId == self) { // no chat with oneself either
        Toast::error(QStringLiteral("用户信息异常，无法发起会话"));
        co_return;
    }
    ImConversation conversation;
    conversation.conversationId = id;
    conversation.type = 1;
    conversation.targetUserId = p.userId;
    conversation.name = _remark.trimmed().isEmpty() ? ProfileDisplay::name(p) : _remark.trimmed();
    conversation.avatar = p.avatar;
    conversation.targetIsOnline = p.isOnline;
    conversation.userStatus = p.userStatus;
    OpenerService::instance().openChat(conversation);
}

void ProfileController::submitRemark()
{
    QPointer<ProfileController> self(this);
    [](QPointer<ProfileController> self) -> QCoro::Task<void> {
        const bool ok = co_await self->saveRemark();
        if (self)
            emit self->remarkSaved(ok);
    }(self);
}

void ProfileController::submitReport(const QString &reason)
{
    QPointer<ProfileController> self(this);
    [](QPointer<ProfileController> self, QString reason) -> QCoro::Task<void> {
        const bool ok = co_await self->report(reason);
        if (self)
            emit self->reportDone(ok);
    }(self, reason);
}

void ProfileController::resetForNewSession()
{
    ++_seq;
    setLoading(false);
    clearCard();
}

} // namespace qvl
