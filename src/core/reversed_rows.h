// A flat list model shown the other way round: row 0 is the source's last row. A message list laid out
// from the bottom (newest at index 0) opens at its newest rows without laying out the oldest first.
#pragma once

#include <QAbstractProxyModel>
#include <QPointer>
#include <qqmlintegration.h>

namespace qvl {

class ReversedRows : public QAbstractProxyModel {
    Q_OBJECT
    QML_ELEMENT
    // The list model to show reversed (flat: one column, no children); anything else shows nothing. Held
    // as a variant: the views' list models derive from a template QML doesn't see as an item model.
    Q_PROPERTY(QVariant source READ sourceValue WRITE setSourceValue NOTIFY sourceChanged)
public:
    using QAbstractProxyModel::QAbstractProxyModel;

    void setSource(QAbstractItemModel *source);
    QVariant sourceValue() const { return QVariant::fromValue<QObject *>(sourceModel()); }
    void setSourceValue(const QVariant &source) { setSource(qobject_cast<QAbstractItemModel *>(source.value<QObject *>())); }
    // The source row shown at a row of this model, and back; -1 outside.
    Q_INVOKABLE int sourceRow(int row) const;
    Q_INVOKABLE int rowOf(int sourceRow) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

signals:
    void sourceChanged();

private:
    QList<QMetaObject::Connection> _connections;
};

} // namespace qvl
