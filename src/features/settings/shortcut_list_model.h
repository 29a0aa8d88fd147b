// The rows of the shortcuts panel: the help list of the keyboard rules for the given tab labels.
#pragma once

#include "core/desktop_shortcuts.h"
#include "shared/models/list_model.h"

#include <QStringList>
#include <qqmlintegration.h>

namespace qvl {

class ShortcutListModel : public ListModel<ShortcutHint, QString> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList labels READ labels WRITE setLabels NOTIFY labelsChanged)
public:
    enum Role { KeysRole = FirstRecordRole, DescriptionRole };
    Q_ENUM(Role)

    explicit ShortcutListModel(QObject *parent = nullptr);

    QStringList labels() const { return _labels; }
    void setLabels(const QStringList &labels);

signals:
    void labelsChanged();

protected:
    QString keyOf(const ShortcutHint &hint) const override { return hint.keys; }
    QVariant roleData(const ShortcutHint &hint, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;

private:
    QStringList _labels;
};

} // namespace qvl
