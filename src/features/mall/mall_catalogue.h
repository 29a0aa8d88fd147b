// The points mall's catalogue: the category sidebar, the product grid with its paging and search, the
// product on the detail sheet with its variants, and the shipping addresses with the one an order ships to.
// The page's controller (MallController) adds the order being paid on top of it.
#pragma once

#include "features/mall/mall_list_models.h"
#include "shared/models/address_model.h"
#include "shared/models/product_models.h"
#include "shared/services/connection_return.h"
#include "shared/utils/id_key.h"

#include <QObject>
#include <QString>
#include <algorithm>
#include <optional>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace qvl {

class MallCatalogue : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(qvl::MallCategoryListModel *categories READ categoryModel CONSTANT)
    Q_PROPERTY(int productCount READ productCount NOTIFY countsChanged)
    Q_PROPERTY(int specCount READ specCount NOTIFY countsChanged)
    Q_PROPERTY(int addressCount READ addressCount NOTIFY countsChanged)
    Q_PROPERTY(bool categoriesLoading READ categoriesLoading NOTIFY categoriesLoadingChanged)
    Q_PROPERTY(QString categoryKey READ categoryKey NOTIFY categoryIdChanged)
    Q_PROPERTY(qvl::MallProductListModel *products READ productModel CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY loadingMoreChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(QString keyword READ keyword NOTIFY keywordChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // The product on the detail sheet and its texts.
    Q_PROPERTY(bool hasSelected READ hasSelected NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedImage READ selectedImage NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedPriceText READ selectedPriceText NOTIFY selectedChanged)
    Q_PROPERTY(QString stockText READ stockText NOTIFY stockChanged)
    Q_PROPERTY(bool outOfStock READ outOfStock NOTIFY stockChanged)
    Q_PROPERTY(qvl::MallSpecListModel *specs READ specModel CONSTANT)
    Q_PROPERTY(bool specsLoading READ specsLoading NOTIFY specsLoadingChanged)
    Q_PROPERTY(qvl::MallAddressListModel *addresses READ addressModel CONSTANT)
    Q_PROPERTY(int selectedAddressIndex READ selectedAddressIndex NOTIFY selectedAddressChanged)
    Q_PROPERTY(bool addressesLoading READ addressesLoading NOTIFY addressesLoadingChanged)
public:
    explicit MallCatalogue(QObject *parent = nullptr);

    QCoro::Task<void> loadCategories();
    // Page 1 of the current category and keyword; completes when it is in (or failed, or was dropped for
    // a newer first page).
    QCoro::Task<void> loadFirstPage();
    QCoro::Task<void> loadNextPage();
    QCoro::Task<void> selectCategory(qint64 id);
    bool isCategorySelected(qint64 id) const { return id == _categoryId; }
    QCoro::Task<void> search(QString text);
    QCoro::Task<void> loadAddresses();
    QCoro::Task<void> pick(Product product);
    QCoro::Task<void> loadSpecs();
    static QList<ProductSpec> toSpecs(const QList<ProductSku> &skus);
    void chooseSpec(const ProductSpec &spec);
    std::optional<qint64> currentStock() const;
    QString _detailAddress(const AddressModel &address) const;

    void selectCategoryById(qint64 id) { selectCategory(id); }
    void chooseSpecById(qint64 specId);

    // For the views: the same operations without awaiting them, ids by their keys (IdKey).
    Q_INVOKABLE void selectCategoryByKey(const QString &key) { selectCategory(IdKey::idOf(key)); }
    Q_INVOKABLE void searchFor(const QString &text) { search(text); }
    Q_INVOKABLE void loadMore() { loadNextPage(); }
    // The page's "重试": the products' first page, and whatever else of the page failed (the categories,
    // the addresses, the open product's variants).
    Q_INVOKABLE void reload() { retry(true); }
    // Loads again what failed; the products' first page only when it failed, unless asked for.
    void retry(bool products);
    Q_INVOKABLE void pickRow(int row);
    Q_INVOKABLE void chooseSpecByKey(const QString &key) { chooseSpecById(IdKey::idOf(key)); }
    Q_INVOKABLE void chooseAddress(int index);

    MallCategoryListModel *categoryModel() { return &_categoryModel; }
    MallProductListModel *productModel() { return &_productModel; }
    MallSpecListModel *specModel() { return &_specModel; }
    MallAddressListModel *addressModel() { return &_addressModel; }
    const QList<ProductCategory> &categories() const { return _categories; }
    QList<Product> products() const { return _productModel.products(); }
    const QList<ProductSpec> &specs() const { return _specs; }
    const QList<AddressModel> &addresses() const { return _addresses; }
    bool categoriesLoading() const { return _categoriesLoading; }
    qint64 categoryId() const { return _categoryId; }
    QString categoryKey() const { return IdKey::of(_categoryId); }
    // The grid's paging, the product list's own.
    bool loading() const { return _productModel.loadingFirstPage(); }
    bool loadingMore() const { return _productModel.loadingMore(); }
    bool hasMore() const { return _productModel.hasMore(); }
    // The last page appended (1 before the first is in).
    int page() const { return std::max(1, _productModel.pagesLoaded()); }
    QString keyword() const { return _keyword; }
    QString error() const { return _error; }
    const std::optional<Product> &selected() const { return _selected; }
    const std::optional<ProductSpec> &selectedSpec() const { return _selectedSpec; }
    const std::optional<AddressModel> &selectedAddress() const { return _selectedAddress; }
    bool hasSelected() const { return _selected.has_value(); }
    QString selectedName() const;
    QString selectedImage() const;
    QString selectedPriceText() const;
    QString stockText() const;
    bool outOfStock() const;
    bool specsLoading() const { return _specsLoading; }
    int selectedAddressIndex() const;
    bool addressesLoading() const { return _addressesLoading; }
    int productCount() const { return _productModel.count(); }
    int specCount() const { return _specModel.count(); }
    int addressCount() const { return _addressModel.count(); }

signals:
    void categoriesLoadingChanged();
    void categoryIdChanged();
    void loadingChanged();
    void loadingMoreChanged();
    void hasMoreChanged();
    void keywordChanged();
    // The last error of the page, the detail sheet and the payment dialog.
    void errorChanged();
    void selectedChanged();
    void stockChanged();
    void specsLoadingChanged();
    void selectedAddressChanged();
    void addressesLoadingChanged();
    void countsChanged();

protected:
    void setError(const QString &text);
    template <class Owner> void setFlag(bool &field, bool value, void (Owner::*signal)())
    {
        if (field == value)
            return;
        field = value;
        emit(static_cast<Owner *>(this)->*signal)();
    }

private:
    QCoro::Task<MallProductListModel::Page> fetchProducts(int page);
    void setSelectedSpec(std::optional<ProductSpec> spec);

    QList<ProductCategory> _categories;
    bool _categoriesLoading = false;
    qint64 _categoryId = 0;
    QString _keyword;
    QString _error;
    std::optional<Product> _selected;
    std::optional<ProductSpec> _selectedSpec;
    QList<ProductSpec> _specs;
    bool _specsLoading = false;
    QList<AddressModel> _addresses;
    std::optional<AddressModel> _selectedAddress;
    bool _addressesLoading = false;
    // What failed at its last load.
    bool _categoriesFailed = false;
    bool _addressesFailed = false;
    bool _specsFailed = false;
    // A part failed for a network fault: what failed loads again when the connection returns.
    ReloadOnReturn _heal{this, [this] { retry(false); }};

    MallCategoryListModel _categoryModel;
    MallProductListModel _productModel;
    MallSpecListModel _specModel;
    MallAddressListModel _addressModel;
};

} // namespace qvl
