/*
 * Keeps the shortcut rows in step with the labels property. The constructor fills the rows from an
 * empty label list, and each change of labels rebuilds them from DesktopShortcuts::help.
 */
#include "shortcut_list_model.h"

namespace qvl {

ShortcutListModel::ShortcutListModel(QObject *parent) : ListModel(parent) { resetRows(DesktopShortcuts::help({})); }

void ShortcutListModel::setLabels(const QStringList &labels)
{
    // An equal list leaves the rows untouched and emits nothing, so binding the same labels again
    // causes no model reset.
    if (labels == _labels)
        return;
    _labels = labels;
    resetRows(DesktopShortcuts::help(labels));
    emit labelsChanged();
}

QVariant ShortcutListModel::roleData(const ShortcutHint &hint, int role) const
{
    switch (role) {
    case KeysRole:
        return hint.keys;
    case DescriptionRole:
        return hint.description;
    default:
        return {};
    }
}

QHash<int, QByteArray> ShortcutListModel::recordRoleNames() const
{
    return {{KeysRole, QByteArrayLiteral("keys")}, {DescriptionRole, QByteArrayLiteral("description")}};
}

} // namespace qvl
