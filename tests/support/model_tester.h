// What every model test attaches to the model under test: Qt's model checker in fatal mode (a broken
// contract aborts the test where it happens) and a recorder of the structural and data signals, written
// as short lines ("insert 0-2", "remove 4-4", "changed 3 [257,258]", "reset") to compare with a table.
#pragma once

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QObject>
#include <QStringList>
#include <memory>

namespace qvl::test {

std::unique_ptr<QAbstractItemModelTester> attachModelTester(QAbstractItemModel *model);

class ModelSignals : public QObject {
public:
    explicit ModelSignals(QAbstractItemModel *model);
    // The lines since the last take(), then forgets them.
    QStringList take();
    QStringList lines;
};

} // namespace qvl::test
