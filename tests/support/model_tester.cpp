/*
 * Gives each model test Qt's model checker and a signal log. The checker lives as long as the
 * returned pointer; ModelSignals is parented to the model, so it is deleted with it, and it
 * appends one line per signal to lines until take() empties them.
 */
#include "model_tester.h"

namespace qvl::test {

std::unique_ptr<QAbstractItemModelTester> attachModelTester(QAbstractItemModel *model)
{
    return std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
}

ModelSignals::ModelSignals(QAbstractItemModel *model) : QObject(model)
{
    // A single inserted row 4 reads "insert 4-4", so inserts and removes always show both ends.
    const auto range = [](int first, int last) { return QStringLiteral("%1-%2").arg(first).arg(last); };
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this, range](const QModelIndex &, int first, int last) { lines << "insert " + range(first, last); });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this, range](const QModelIndex &, int first, int last) { lines << "remove " + range(first, last); });
    connect(model, &QAbstractItemModel::rowsMoved, this, [this] { lines << "move"; });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { lines << "reset"; });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { lines << "layout"; });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this, range](const QModelIndex &tl, const QModelIndex &br, const QList<int> &roles) {
                QStringList r;
                for (int role : roles)
                    r << QString::number(role);
                // Only dataChanged shortens a one-row range: rows 3 to 3 with roles 257 and 258
                // give "changed 3 [257,258]", rows 1 to 5 give "changed 1-5 […]", and an empty
                // roles list gives "[]".
                const QString rows = tl.row() == br.row() ? QString::number(tl.row()) : range(tl.row(), br.row());
                lines << "changed " + rows + " [" + r.join(',') + "]";
            });
}

// Returns the collected lines and leaves lines empty.
QStringList ModelSignals::take() { return std::exchange(lines, {}); }

} // namespace qvl::test
