/*
 * Fills the mall's four list models from catalogue data and maps each row to the roles QML reads.
 * Each model swaps in its whole row list through replaceRows, and updateRow finds a row by the key
 * keyOf gives: the position for categories and addresses, a running serial for products, and the
 * variant id for variants. Every display text comes from MallRules, so fallback labels and price
 * formatting are decided in one place.
 */
#include "mall_list_models.h"

#include "features/mall/mall_rules.h"
#include "shared/utils/id_key.h"

namespace qvl {

// ---------------------------------------------------------------- categories

void MallCategoryListModel::setCategories(const QList<ProductCategory> &categories, qint64 selectedId)
{
    // Example: categories with ids 7 and 9 and selectedId 9 give the rows (0, 0, 全部, false), (1,
    // 7, …, false) and (2, 9, …, true). A category without an id gets id 0, so it is marked
    // together with 全部.
    QList<MallCategoryRow> rows;
    rows.append({0, 0, QStringLiteral("全部"), selectedId == 0});
    int position = 1;
    for (const ProductCategory &c : categories) {
        const qint64 id = c.id.value_or(0);
        rows.append({position++, id, MallRules::categoryLabel(c.categoryName), id == selectedId});
    }
    replaceRows(rows);
}

void MallCategoryListModel::setSelected(qint64 selectedId)
{
    // Only rows whose mark changes are touched, keyed by position and signalling just
    // SelectedRole, so moving the selection between two categories updates two rows.
    for (const MallCategoryRow &row : rows()) {
        const bool now = row.categoryId == selectedId;
        if (row.selected != now)
            updateRow(row.position, [now](MallCategoryRow &r) { r.selected = now; }, {SelectedRole});
    }
}

QVariant MallCategoryListModel::roleData(const MallCategoryRow &row, int role) const
{
    switch (role) {
    case CategoryKeyRole:
        return IdKey::of(row.categoryId);
    case LabelRole:
        return row.label;
    case SelectedRole:
        return row.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> MallCategoryListModel::recordRoleNames() const
{
    return {{CategoryKeyRole, "categoryKey"}, {LabelRole, "label"}, {SelectedRole, "selected"}};
}

// ---------------------------------------------------------------- products

QList<MallProductRow> MallProductListModel::rowsOf(const QList<Product> &products)
{
    // The serial carries on across calls: a first page of 3 gets 1 to 3, and the next page starts
    // at 4. The rows are returned rather than inserted, so the caller adds them.
    QList<MallProductRow> rows;
    rows.reserve(products.size());
    for (const Product &p : products)
        rows.append({++_serial, p});
    return rows;
}

QList<Product> MallProductListModel::products() const
{
    // Rebuilds the plain product list in row order.
    QList<Product> out;
    out.reserve(count());
    for (const MallProductRow &row : rows())
        out.append(row.product);
    return out;
}

QVariant MallProductListModel::roleData(const MallProductRow &row, int role) const
{
    switch (role) {
    case NameRole:
        return MallRules::productName(row.product.productName);
    case PriceTextRole:
        // A positive, finite cash price comes first, then the points price, then a "price pending"
        // text.
        return MallRules::priceText(row.product.price, row.product.pointsPrice);
    case ImageRole:
        return MallRules::productImage(row.product.mainImage);
    default:
        return {};
    }
}

QHash<int, QByteArray> MallProductListModel::recordRoleNames() const
{
    return {{NameRole, "name"}, {PriceTextRole, "priceText"}, {ImageRole, "image"}};
}

// ---------------------------------------------------------------- variants

void MallSpecListModel::setSpecs(const QList<ProductSpec> &specs, std::optional<qint64> selectedId)
{
    QList<MallSpecRow> rows;
    // A row is marked only when selectedId is set and equals the spec's id, so a spec without an
    // id is never marked.
    for (const ProductSpec &s : specs)
        rows.append({s, selectedId && s.id == selectedId});
    replaceRows(rows);
}

void MallSpecListModel::setSelected(std::optional<qint64> selectedId)
{
    for (const MallSpecRow &row : rows()) {
        const bool now = selectedId && row.spec.id == selectedId;
        if (row.selected != now)
            updateRow(row.spec.id.value_or(0), [now](MallSpecRow &r) { r.selected = now; }, {SelectedRole});
    }
}

QVariant MallSpecListModel::roleData(const MallSpecRow &row, int role) const
{
    switch (role) {
    case SpecKeyRole:
        return IdKey::of(row.spec.id);
    case LabelRole:
        return MallRules::specChipLabel(row.spec);
    case SelectedRole:
        return row.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> MallSpecListModel::recordRoleNames() const
{
    return {{SpecKeyRole, "specKey"}, {LabelRole, "label"}, {SelectedRole, "selected"}};
}

// ---------------------------------------------------------------- addresses

void MallAddressListModel::setAddresses(const QList<AddressModel> &addresses)
{
    QList<MallAddressRow> rows;
    // Positions start at 0 here, unlike categories, which keep 0 for 全部.
    int position = 0;
    for (const AddressModel &a : addresses)
        rows.append({position++, a});
    replaceRows(rows);
}

QVariant MallAddressListModel::roleData(const MallAddressRow &row, int role) const
{
    // Only TextRole has a value: the name, the phone, then the address parts.
    return role == TextRole ? QVariant(MallRules::addressLine(row.address)) : QVariant();
}

QHash<int, QByteArray> MallAddressListModel::recordRoleNames() const { return {{TextRole, "text"}}; }

} // namespace qvl
