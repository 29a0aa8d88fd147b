// The state of the shell on route "/": the current tab, the badges of the chat and notices entries, the
// keyboard handler and the window title that follows the tab.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <qqmlintegration.h>

namespace qvl {

class ShellTabs;

class AppShellState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tabIndex READ tabIndex NOTIFY tabIndexChanged)
    Q_PROPERTY(QStringList labels READ labels CONSTANT)
    Q_PROPERTY(QString chatBadge READ chatBadge NOTIFY badgesChanged)
    Q_PROPERTY(QString noticeBadge READ noticeBadge NOTIFY badgesChanged)
public:
    explicit AppShellState(QObject *parent = nullptr);
    ~AppShellState() override;

    static QStringList tabLabels();
    // "" for no badge, the number for 1 to 99, "99+" above.
    static QString badgeText(qint64 count);
    // "Quorvel PC · " and the tab's label; empty outside 0 to 5.
    static QString titleFor(int index);

    int tabIndex() const;
    QStringList labels() const { return tabLabels(); }
    QString chatBadge() const { return _chatBadge; }
    QString noticeBadge() const { return _noticeBadge; }

    Q_INVOKABLE void select(int index);
    // A key-down (or repeat) reaching the shell; true when handled.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool autoRepeat);

signals:
    void tabIndexChanged();
    void badgesChanged();
    void searchRequested();

private slots:
    void refreshBadges();

private:
    void onIndexChanged();
    void followSources();

    QPointer<ShellTabs> _tabs;
    QPointer<QObject> _chatSource;
    QPointer<QObject> _noticeSource;
    QMetaObject::Connection _chatConnection;
    QMetaObject::Connection _noticeConnection;
    QString _chatBadge;
    QString _noticeBadge;
    int _observer = 0;
};

} // namespace qvl
