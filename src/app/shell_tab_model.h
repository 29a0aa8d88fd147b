// The six tabs of the shell, in rail order: the only list of them. Each row has its label, its icon (idle
// and selected), its page, its badge text and whether it is the current tab; the badges follow the counts
// of the badge service, the selection follows ShellTabs.
#pragma once

#include "shared/models/list_model.h"
#include "shared/services/badge_service.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <qqmlintegration.h>

class QObject;

namespace qvl {

class ShellTabs;

struct ShellTab {
    int index = 0;
    QString label;
    // Names of Theme's icon glyphs.
    QString icon;
    QString selectedIcon;
    // The page's view; empty: the tab shows an empty area.
    QUrl page;
    std::optional<BadgeService::Kind> badgeKind;
    QString badge;
    bool selected = false;
    // What the page is handed as its controller: the feature's registered one, else one made now.
    QObject *(*controller)() = nullptr;
};

class ShellTabModel : public ListModel<ShellTab, int> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentChanged)
    Q_PROPERTY(QUrl currentPage READ currentPage NOTIFY currentChanged)
    Q_PROPERTY(QStringList labels READ labels CONSTANT)
public:
    enum Role { LabelRole = FirstRecordRole, IconRole, SelectedIconRole, PageRole, BadgeRole, SelectedRole };
    Q_ENUM(Role)

    explicit ShellTabModel(QObject *parent = nullptr);

    // The fixed table of the tabs (badges empty, none selected).
    static QList<ShellTab> table();
    static QStringList tabLabels();
    // "" for no badge, the number for 1 to 99, "99+" above.
    static QString badgeText(qint64 count);
    // "Quorvel PC · " and the tab's label; empty for an index that is no tab.
    static QString titleFor(int index);

    int currentIndex() const;
    // The page of the current tab; empty for an index without one.
    QUrl currentPage() const;
    QStringList labels() const { return tabLabels(); }
    Q_INVOKABLE void select(int index);
    // The controller of the current tab's page (found or made now); null for a tab without a page.
    Q_INVOKABLE QObject *currentController() const;

signals:
    void currentChanged();

protected:
    int keyOf(const ShellTab &tab) const override { return tab.index; }
    QVariant roleData(const ShellTab &tab, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;

private:
    void onIndexChanged();
    void onCountChanged(BadgeService::Kind kind, qint64 count);

    QPointer<ShellTabs> _tabs;
    int _selected = -1;
};

} // namespace qvl
