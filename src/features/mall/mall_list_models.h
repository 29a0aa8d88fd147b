// The mall's lists: the category sidebar ("全部" first), the product grid, the variants of the product on
// the detail sheet and the shipping addresses. Each row carries the texts its view shows.
#pragma once

#include "shared/models/address_model.h"
#include "shared/models/list_model.h"
#include "shared/models/product_models.h"

#include <qqmlintegration.h>

namespace qvl {

struct MallCategoryRow {
    int position = 0; // "全部" is 0; a category without an id acts as "全部"
    qint64 categoryId = 0;
    QString label;
    bool selected = false;
};

class MallCategoryListModel : public ListModel<MallCategoryRow, int> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by MallController")
public:
    enum Role { CategoryKeyRole = FirstRecordRole, LabelRole, SelectedRole }; // the id as its key (0, "全部": "")
    Q_ENUM(Role)
    using ListModel::ListModel;

    // "全部" and the categories in order; the row of `selectedId` is marked.
    void setCategories(const QList<ProductCategory> &categories, qint64 selectedId);
    void setSelected(qint64 selectedId);

protected:
    int keyOf(const MallCategoryRow &row) const override { return row.position; }
    QVariant roleData(const MallCategoryRow &row, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;
};

struct MallProductRow {
    qint64 serial = 0; // pages are appended as they come, a product listed twice shows twice
    Product product;
};

class MallProductListModel : public ListModel<MallProductRow, qint64> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by MallController")
public:
    enum Role { NameRole = FirstRecordRole, PriceTextRole, ImageRole };
    Q_ENUM(Role)
    using ListModel::ListModel;

    // The products as rows of their own: each row is new, whatever the product.
    QList<MallProductRow> rowsOf(const QList<Product> &products);
    QList<Product> products() const;

protected:
    qint64 keyOf(const MallProductRow &row) const override { return row.serial; }
    QVariant roleData(const MallProductRow &row, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;

private:
    qint64 _serial = 0;
};

struct MallSpecRow {
    ProductSpec spec;
    bool selected = false;
};

class MallSpecListModel : public ListModel<MallSpecRow, qint64> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by MallController")
public:
    enum Role { SpecKeyRole = FirstRecordRole, LabelRole, SelectedRole }; // the id as its key
    Q_ENUM(Role)
    using ListModel::ListModel;

    void setSpecs(const QList<ProductSpec> &specs, std::optional<qint64> selectedId);
    void setSelected(std::optional<qint64> selectedId);

protected:
    qint64 keyOf(const MallSpecRow &row) const override { return row.spec.id.value_or(0); }
    QVariant roleData(const MallSpecRow &row, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;
};

struct MallAddressRow {
    int position = 0;
    AddressModel address;
};

class MallAddressListModel : public ListModel<MallAddressRow, int> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by MallController")
public:
    enum Role { TextRole = FirstRecordRole };
    Q_ENUM(Role)
    using ListModel::ListModel;

    void setAddresses(const QList<AddressModel> &addresses);

protected:
    int keyOf(const MallAddressRow &row) const override { return row.position; }
    QVariant roleData(const MallAddressRow &row, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;
};

} // namespace qvl
