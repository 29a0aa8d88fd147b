// The profile card of another user: its loading, the follow state (shown at once, rolled back when the
// backend refuses), the private remark, the report and "发消息". One controller serves every card; each
// open clears the former user's card, and answers meant for a former card or session are dropped.
#pragma once

#include "features/profile/profile_display.h"

#include <QObject>
#include <QStringList>
#include <optional>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace qvl {

// Every profile getter below reads _profile, _remark and _followsMe directly. Each falls back to
// an empty string, false or 0 when no profile is loaded, so QML can bind to them before and
// between loads.
class ProfileController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("found or created through the registry")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool followBusy READ followBusy NOTIFY followBusyChanged)
    Q_PROPERTY(bool savingRemark READ savingRemark NOTIFY savingRemarkChanged)
    Q_PROPERTY(bool reporting READ reporting NOTIFY reportingChanged)
    Q_PROPERTY(QString remarkDraft READ remarkDraft WRITE setRemarkDraft NOTIFY remarkDraftChanged)
    // Everything the card draws of the profile; it changes with the profile, the remark and followsMe.
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY profileChanged)
    Q_PROPERTY(qint64 userId READ userId NOTIFY profileChanged)
    Q_PROPERTY(QString remark READ remark NOTIFY profileChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY profileChanged)
    Q_PROPERTY(QString nicknameLine READ nicknameLine NOTIFY profileChanged)
    Q_PROPERTY(QString avatar READ avatar NOTIFY profileChanged)
    Q_PROPERTY(bool onlineDot READ onlineDot NOTIFY profileChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY profileChanged)
    Q_PROPERTY(qvl::ProfileController::Status status READ status NOTIFY profileChanged)
    Q_PROPERTY(QString relationLabel READ relationLabel NOTIFY profileChanged)
    Q_PROPERTY(QString vipText READ vipText NOTIFY profileChanged)
    Q_PROPERTY(bool isAuth READ isAuth NOTIFY profileChanged)
    Q_PROPERTY(QString metaText READ metaText NOTIFY profileChanged)
    Q_PROPERTY(QString slogan READ slogan NOTIFY profileChanged)
    Q_PROPERTY(QStringList labels READ labels NOTIFY profileChanged)
    Q_PROPERTY(QStringList statLabels READ statLabels NOTIFY profileChanged)
    Q_PROPERTY(QStringList statCounts READ statCounts NOTIFY profileChanged)
    Q_PROPERTY(QString chatBlockReason READ chatBlockReason NOTIFY profileChanged)
    Q_PROPERTY(bool canInteract READ canInteract NOTIFY profileChanged)
    Q_PROPERTY(bool canStartChat READ canStartChat NOTIFY profileChanged)
    Q_PROPERTY(bool following READ following NOTIFY profileChanged)
public:
    // Q_ENUM lets QML compare the status property against these names.
    enum class Status { Cancelled, Online, Offline };
    Q_ENUM(Status)

    explicit ProfileController(QObject *parent = nullptr);
    ~ProfileController() override;

    // The getters below test it before every dereference, so each one is valid with no profile.
    const std::optional<UserProfileInfo> &profile() const { return _profile; }
    // Stays unset until that answer is in; relationLabel treats it as false meanwhile, so a mutual
    // follow shows 已关注 until it arrives.
    std::optional<bool> followsMe() const { return _followsMe; }
    bool loading() const { return _loading; }
    QString error() const { return _error; }
    bool followBusy() const { return _followBusy; }
    bool savingRemark() const { return _savingRemark; }
    bool reporting() const { return _reporting; }
    QString remark() const { return _remark; }
    QString remarkDraft() const { return _remarkDraft; }
    void setRemarkDraft(const QString &draft);
    // The id the card was last opened with (what "重试" reopens).
    qint64 openedUserId() const { return _openedId; }

    bool hasProfile() const { return _profile.has_value(); }
    // Unlike openedUserId, this is 0 while no profile is loaded.
    qint64 userId() const { return _profile ? _profile->userId : 0; }
    // A trimmed remark wins over the nickname; whitespace alone counts as no remark.
    QString displayName() const { return ProfileDisplay::displayName(_profile ? &*_profile : nullptr, _remark); }
    QString nicknameLine() const;
    QString avatar() const { return _profile ? _profile->avatar : QString(); }
    // Both tests are needed: a cancelled account (userStatus 1) gets no dot even when isOnline is
    // set, matching statusText, which reports 已注销 before it looks at isOnline.
    bool onlineDot() const { return _profile && _profile->isOnline && _profile->userStatus != 1; }
    QString statusText() const { return _profile ? ProfileDisplay::statusText(*_profile) : QString(); }
    Status status() const;
    // Passing null when there is no profile makes the label empty, whatever _followsMe holds.
    QString relationLabel() const { return ProfileDisplay::relationLabel(_profile ? &*_profile : nullptr, _followsMe); }
    QString vipText() const { return _profile ? ProfileDisplay::vipText(*_profile) : QString(); }
    bool isAuth() const { return _profile && _profile->isAuth; }
    QString metaText() const { return _profile ? ProfileDisplay::metaText(*_profile) : QString(); }
    // Trimmed here, so a slogan of whitespace alone comes out empty.
    QString slogan() const { return _profile ? _profile->slogan.trimmed() : QString(); }
    QStringList labels() const { return _profile ? ProfileDisplay::labels(*_profile) : QStringList(); }
    QStringList statLabels() const;
    QStringList statCounts() const;
    QString chatBlockReason() const { return _profile ? ProfileDisplay::chatBlockReason(*_profile) : QString(); }
    // canStartChat adds the teenager-mode test to canInteract, so it is never true when
    // canInteract is false.
    bool canInteract() const { return _profile && ProfileDisplay::canInteract(*_profile); }
    bool canStartChat() const { return _profile && ProfileDisplay::canStartChat(*_profile); }
    bool following() const { return _profile && _profile->isFollowByCurrentUser; }

    QCoro::Task<void> open(qint64 userId);
    // Reopens the id the card was opened with.
    QCoro::Task<void> reload() { return open(_openedId); }
    QCoro::Task<void> toggleFollow();
    Q_INVOKABLE QString beginEditRemark();
    QCoro::Task<bool> saveRemark();
    QCoro::Task<bool> report(QString reason);
    QCoro::Task<void> openChat();

    // The card's calls; the remark and report dialogs learn the outcome from the signals.
    Q_INVOKABLE void retry() { reload(); }
    Q_INVOKABLE void follow() { toggleFollow(); }
    Q_INVOKABLE void submitRemark();
    Q_INVOKABLE void submitReport(const QString &reason);
    Q_INVOKABLE void startChat() { openChat(); }

signals:
    void loadingChanged();
    void errorChanged();
    void followBusyChanged();
    void savingRemarkChanged();
    void reportingChanged();
    void remarkDraftChanged();
    void profileChanged();
    void remarkSaved(bool ok);
    void reportDone(bool ok);

private:
    // Each takes the _seq of the open that started it, so its answer can be compared with _seq
    // when it returns.
    QCoro::Task<void> loadFollowsMe(qint64 userId, int seq);
    QCoro::Task<void> loadRemark(qint64 userId, int seq);
    void clearCard();
    void setLoading(bool v);
    void setError(const QString &e);
    void resetForNewSession();

    std::optional<UserProfileInfo> _profile;
    bool _loading = false;
    QString _error;
    std::optional<bool> _followsMe;
    bool _followBusy = false;
    bool _savingRemark = false;
    bool _reporting = false;
    // The saved remark that displayName shows; _remarkDraft is the separate text being edited,
    // exposed as remarkDraft.
    QString _remark;
    QString _remarkDraft;
    qint64 _openedId = 0;
    // One more for each open and each session: an answer for a former card is dropped.
    int _seq = 0;
    QMetaObject::Connection _sessionWatch;
};

} // namespace qvl
