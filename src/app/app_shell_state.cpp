#include "app_shell_state.h"

#include "core/desktop_shortcuts.h"
#include "shared/services/registry.h"
#include "shared/services/window_control.h"
#include "shared/utils/log.h"
#include "shell_tabs.h"

#include <QMetaProperty>

namespace qvl {

namespace {

QCoro::Task<void> setTitleLogged(QString title)
{
    try {
        co_await WindowControl::setTitle(title);
    } catch (const std::exception &e) {
        Log::line(QString::fromUtf8("⚠️ [AppShell] 设置窗口标题失败: ") + QString::fromUtf8(e.what()));
    }
}

qint64 readCount(QObject *source, const char *property)
{
    return source ? source->property(property).toLongLong() : 0;
}

QMetaObject::Connection follow(QObject *source, const char *property, QObject *receiver)
{
    if (!source)
        return {};
    const QMetaObject *mo = source->metaObject();
    const int i = mo->indexOfProperty(property);
    if (i < 0 || !mo->property(i).hasNotifySignal())
        return {};
    const QMetaObject *rmo = receiver->metaObject();
    return QObject::connect(source, mo->property(i).notifySignal(), receiver,
                            rmo->method(rmo->indexOfSlot("refreshBadges()")));
}

} // namespace

AppShellState::AppShellState(QObject *parent) : QObject(parent)
{
    _tabs = &ShellTabs::findOrCreate();
    connect(_tabs, &ShellTabs::indexChanged, this, &AppShellState::onIndexChanged);
    _observer = Registry::addChangeObserver([this] { followSources(); });
    followSources();
}

AppShellState::~AppShellState() { Registry::removeChangeObserver(_observer); }

QStringList AppShellState::tabLabels()
{
    return {QString::fromUtf8("首页"), QString::fromUtf8("聊天"), QString::fromUtf8("通讯录"),
            QString::fromUtf8("我的"), QString::fromUtf8("通知"), QString::fromUtf8("设置")};
}

QString AppShellState::badgeText(qint64 count)
{
    if (count < 1)
        return {};
    if (count > 99)
        return QString::fromUtf8("99+");
    return QString::number(count);
}

QString AppShellState::titleFor(int index)
{
    if (index < 0 || index > 5)
        return {};
    return QString::fromUtf8("Quorvel PC · ") + tabLabels().at(index);
}

int AppShellState::tabIndex() const { return _tabs ? _tabs->index() : 0; }

void AppShellState::select(int index)
{
    if (_tabs)
        _tabs->go(index);
}

bool AppShellState::handleKey(int key, int modifiers, bool autoRepeat)
{
    if (autoRepeat)
        return false;
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (DesktopShortcuts::isSearchKey(key, ctrl)) {
        emit searchRequested();
        return true;
    }
    if (!ctrl)
        return false;
    const auto index = DesktopShortcuts::tabIndexFor(key, modifiers & Qt::KeypadModifier);
    if (!index || *index > 5)
        return false;
    select(*index);
    return true;
}

void AppShellState::onIndexChanged()
{
    emit tabIndexChanged();
    const QString title = titleFor(tabIndex());
    if (!title.isEmpty())
        setTitleLogged(title);
}

void AppShellState::followSources()
{
    QObject *chat = Registry::findByClassName("ChatController");
    QObject *notice = Registry::findByClassName("NoticeController");
    if (chat != _chatSource) {
        disconnect(_chatConnection);
        _chatSource = chat;
        _chatConnection = follow(chat, "unreadTotal", this);
    }
    if (notice != _noticeSource) {
        disconnect(_noticeConnection);
        _noticeSource = notice;
        _noticeConnection = follow(notice, "totalUnread", this);
    }
    refreshBadges();
}

void AppShellState::refreshBadges()
{
    const QString chat = badgeText(readCount(_chatSource, "unreadTotal"));
    const QString notice = badgeText(readCount(_noticeSource, "totalUnread"));
    if (chat != _chatBadge || notice != _noticeBadge) {
        _chatBadge = chat;
        _noticeBadge = notice;
        emit badgesChanged();
    }
}

} // namespace qvl
