/*
 * Loads and holds the points mall's browsing state and turns each load's outcome into flags,
 * signals and list-model contents. Categories, addresses and a product's variants are fetched by
 * coroutines that check a QPointer after every await and record whether they failed. Products are
 * paged by the product model, which calls fetchProducts for each page. A failure caused by a
 * network fault arms _heal, whose callback runs retry(false) to reload only the parts marked
 * failed. Opening a product clears its variant state before loadSpecs runs, and a late answer for
 * a product no longer open is discarded.
 */
#include "mall_catalogue.h"

#include "features/mall/mall_rules.h"
#include "shared/api/address_api.h"
#include "shared/api/product_api.h"
#include "shared/services/request_service.h"
#include "shared/utils/log.h"

#include <QPointer>

namespace qvl {

namespace {
QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }
} // namespace

MallCatalogue::MallCatalogue(QObject *parent) : QObject(parent)
{
    // The sidebar starts with no categories and selection 0, which fetchProducts treats as no
    // category filter.
    _categoryModel.setCategories({}, 0);
    // The grid pulls every page through this fetcher, so paging state lives in the product model,
    // not here.
    _productModel.setPageFetcher([this](int page) { return fetchProducts(page); });
    connect(&_productModel, &ListModelBase::loadingChanged, this, &MallCatalogue::loadingChanged);
    // The grid has one loadingChanged signal, so both the loading and loadingMore properties are
    // re-read on it.
    connect(&_productModel, &ListModelBase::loadingChanged, this, &MallCatalogue::loadingMoreChanged);
    connect(&_productModel, &ListModelBase::hasMoreChanged, this, &MallCatalogue::hasMoreChanged);
    // A first page's failure is the page's error (the grid's own is cleared as each first page starts).
    connect(&_productModel, &ListModelBase::errorChanged, this, [this] {
        if (!_productModel.error().isEmpty())
            setError(_productModel.error());
    });
    for (ListModelBase *m : std::initializer_list<ListModelBase *>{&_productModel, &_specModel, &_addressModel})
        connect(m, &ListModelBase::countChanged, this, &MallCatalogue::countsChanged);
}

void MallCatalogue::setError(const QString &text)
{
    if (_error == text)
        return;
    _error = text;
    emit errorChanged();
}

// ---------------------------------------------------------------- categories and products

QCoro::Task<void> MallCatalogue::loadCategories()
{
    // Every await is followed by a check of self; once the catalogue is destroyed, the coroutine
    // returns without touching members.
    QPointer<MallCatalogue> self(this);
    setFlag<MallCatalogue>(_categoriesLoading, true, &MallCatalogue::categoriesLoadingChanged);
    QString failure;
    bool failed = false;
    bool networkFault = false;
    try {
        const CategoryListResponse answer = co_await ProductApi::getCategoryList();
        if (!self)
            co_return;
        // A non-200 answer empties the list and marks it failed but, unlike an exception, is
        // neither logged nor handed to _heal.
        _categories = answer.code == 200 ? answer.data : QList<ProductCategory>();
        _categoriesFailed = answer.code != 200;
    } catch (const std::exception &e) {
        failed = true;
        failure = errorText(e);
        networkFault = isNetworkFault(e);
    }
    if (!self)
        co_return;
    if (failed) {
        _categories.clear();
        _categoriesFailed = true;
        if (networkFault)
            _heal.failed(true);
        Log::line(QStringLiteral("[Mall] 大类加载失败: ") + failure);
    }
    // Passing the current _categoryId keeps the sidebar's selection across reloads, also when a
    // failure leaves the list empty.
    _categoryModel.setCategories(_categories, _categoryId);
    setFlag<MallCatalogue>(_categoriesLoading, false, &MallCatalogue::categoriesLoadingChanged);
}

QCoro::Task<void> MallCatalogue::loadFirstPage()
{
    QPointer<MallCatalogue> self(this);
    _productModel.reload(); // a first page still on its way is dropped: the newest one is shown
    if (self)
        co_await _productModel.untilSettled();
}

QCoro::Task<void> MallCatalogue::loadNextPage()
{
    QPointer<MallCatalogue> self(this);
    _productModel.loadMore();
    if (self)
        co_await _productModel.untilSettled();
}

QCoro::Task<MallProductListModel::Page> MallCatalogue::fetchProducts(int page)
{
    // Each first page, a retry included, clears the page's error before fetching; later pages
    // leave it.
    if (page == 1)
        setError(QString());
    // Ids below 1, such as the 0 set at start, request products of every category.
    const std::optional<qint64> category = _categoryId < 1 ? std::nullopt : std::optional<qint64>(_categoryId);
    const QString name = _keyword.trimmed();
    QPointer<MallCatalogue> self(this);
    QString failure;
    try {
        const ProductListResponse answer = co_await ProductApi::getProducts(category, name, page);
        if (!self)
            co_return MallProductListModel::Page::failure();
        if (page > 1) {
            // No rows end the paging; the rows are appended as they come, a product listed twice shows twice.
            const bool more = qint64(_productModel.count() + answer.rows.size()) < answer.total;
            co_return MallProductListModel::Page::of(_productModel.rowsOf(answer.rows), more);
        }
        // An answer without a code is taken as success, like code 200.
        if (!answer.code || *answer.code == 200)
            co_return MallProductListModel::Page::of(_productModel.rowsOf(answer.rows), qint64(answer.rows.size()) < answer.total);
        // A refused page is no empty category.
        const QString msg = answer.msg.value_or(QString()).trimmed();
        // With no message, a refused page reads as a fixed text wrapped around the code, e.g.
        // around "500" for code 500.
        failure = msg.isEmpty() ? QStringLiteral("加载失败（") + QString::number(*answer.code) + QStringLiteral("）") : msg;
    } catch (const std::exception &e) {
        // A later page's exception fails only that page, with no error text and without arming
        // _heal.
        if (page > 1) {
            Log::line(QStringLiteral("[Mall] 加载更多失败: ") + errorText(e));
            co_return MallProductListModel::Page::failure();
        }
        failure = errorText(e);
        // Only a first page's network fault schedules a retry through _heal, and only while the
        // catalogue exists.
        if (self && isNetworkFault(e))
            _heal.failed(true);
    }
    Log::line(QStringLiteral("[Mall] 商品加载失败: ") + failure);
    co_return MallProductListModel::Page::failure(QStringLiteral("商品加载失败：") + failure);
}

// Each part reloads only when it failed and is not already loading, so a connection return during
// a running load starts no second request.
void MallCatalogue::retry(bool products)
{
    // Each load in turn, none awaited: they go out together.
    if (_categoriesFailed && !_categoriesLoading)
        loadCategories();
    if (_addressesFailed && !_addressesLoading)
        loadAddresses();
    // Variants reload only while a product is open; the page's error is cleared first, since their
    // failure set it.
    if (_specsFailed && _selected && !_specsLoading) {
        setError(QString());
        loadSpecs();
    }
    // With products false, as from _heal, the first page reloads only if the grid currently shows
    // an error.
    if (products || !_productModel.error().isEmpty())
        loadFirstPage();
}

QCoro::Task<void> MallCatalogue::selectCategory(qint64 id)
{
    // Choosing the already selected category does not reload; search, by contrast, reloads even
    // for an unchanged keyword.
    if (id == _categoryId)
        co_return;
    _categoryId = id;
    _categoryModel.setSelected(id);
    emit categoryIdChanged();
    co_await loadFirstPage();
}

QCoro::Task<void> MallCatalogue::search(QString text)
{
    if (_keyword != text) {
        _keyword = text;
        emit keywordChanged();
    }
    co_await loadFirstPage();
}

QCoro::Task<void> MallCatalogue::loadAddresses()
{
    QPointer<MallCatalogue> self(this);
    setFlag<MallCatalogue>(_addressesLoading, true, &MallCatalogue::addressesLoadingChanged);
    try {
        bool networkFault = false;
        // getList sets the flag for a network fault; an empty answer marks the list failed and
        // empties it.
        const std::optional<AddressListResponse> answer = co_await AddressApi::getList(&networkFault);
        if (!self)
            co_return;
        _addressesFailed = !answer;
        if (networkFault)
            _heal.failed(true);
        _addresses = answer ? answer->data : QList<AddressModel>();
        _addressModel.setAddresses(_addresses);
        // An address already chosen is kept even if the new list lacks it; otherwise the first
        // address with isDefault 1 is chosen, else the first address.
        if (!_addresses.isEmpty() && !_selectedAddress) {
            _selectedAddress = _addresses.first();
            for (const AddressModel &a : std::as_const(_addresses))
                if (a.isDefault == 1) {
                    _selectedAddress = a;
                    break;
                }
        }
        // Emitted after every load that did not throw, changed or not, so views re-read the index.
        emit selectedAddressChanged();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        _addressesFailed = true;
        if (isNetworkFault(e))
            _heal.failed(true);
        Log::line(QStringLiteral("[Mall] 地址加载失败: ") + errorText(e));
    }
    setFlag<MallCatalogue>(_addressesLoading, false, &MallCatalogue::addressesLoadingChanged);
}

QCoro::Task<void> MallCatalogue::pick(Product product)
{
    // The variant state is cleared and signalled before the await, so the previous product's
    // variants never show under the new one.
    _selected = std::move(product);
    _specsFailed = false;
    setSelectedSpec(std::nullopt);
    _specs.clear();
    _specModel.setSpecs({}, std::nullopt);
    setError(QString());
    emit selectedChanged();
    emit stockChanged();
    co_await loadSpecs();
}

QCoro::Task<void> MallCatalogue::loadSpecs()
{
    // A product without an id loads no variants: the sheet keeps none and no loading flag is
    // raised.
    if (!_selected || !_selected->id)
        co_return;
    const qint64 id = *_selected->id;
    QPointer<MallCatalogue> self(this);
    // Compared by id after the await, so reopening the same product still accepts the answer.
    const auto stillOpen = [&] { return _selected && _selected->id == id; };
    setFlag<MallCatalogue>(_specsLoading, true, &MallCatalogue::specsLoadingChanged);
    try {
        const ProductDetailResponse answer = co_await ProductApi::getProductDetail(id);
        if (!self)
            co_return;
        // An answer without data gives an empty variant list, accepted as success with nothing
        // selected.
        const QList<ProductSpec> list = answer.data ? toSpecs(answer.data->skuList) : QList<ProductSpec>();
        // Another product was opened meanwhile: its own load fills the sheet.
        if (stillOpen()) {
            _specsFailed = false;
            _specs = list;
            const std::optional<ProductSpec> first = list.isEmpty() ? std::nullopt : std::optional<ProductSpec>(list.first());
            // The first variant becomes the selection, so currentStock shows its quantity when it
            // has one.
            _specModel.setSpecs(_specs, first ? first->id : std::nullopt);
            setSelectedSpec(first);
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Log::line(QStringLiteral("[Mall] 商品详情加载失败: ") + errorText(e));
        if (stillOpen()) {
            _specsFailed = true;
            if (isNetworkFault(e))
                _heal.failed(true);
            setError(QStringLiteral("规格加载失败：") + errorText(e));
        }
    }
    setFlag<MallCatalogue>(_specsLoading, false, &MallCatalogue::specsLoadingChanged);
}

QList<ProductSpec> MallCatalogue::toSpecs(const QList<ProductSku> &skus)
{
    QList<ProductSpec> specs;
    for (const ProductSku &sku : skus) {
        // Variants without a positive id are skipped, since chooseSpecById selects by id.
        if (!sku.id || *sku.id < 1)
            continue;
        ProductSpec spec;
        spec.id = sku.id;
        spec.specName = MallRules::specLabel(sku.specText, sku.specs, sku.id);
        spec.specValue = QString();
        spec.stockQuantity = sku.stock;
        specs.append(spec);
    }
    return specs;
}

void MallCatalogue::setSelectedSpec(std::optional<ProductSpec> spec)
{
    _selectedSpec = std::move(spec);
    _specModel.setSelected(_selectedSpec ? _selectedSpec->id : std::nullopt);
    emit stockChanged();
}

void MallCatalogue::chooseSpec(const ProductSpec &spec) { setSelectedSpec(spec); }

void MallCatalogue::chooseSpecById(qint64 specId)
{
    // An id not among the loaded variants changes nothing.
    for (const ProductSpec &s : std::as_const(_specs))
        if (s.id == specId) {
            chooseSpec(s);
            return;
        }
}

void MallCatalogue::chooseAddress(int index)
{
    // Out-of-range indexes, -1 included, are ignored.
    if (index < 0 || index >= _addresses.size())
        return;
    _selectedAddress = _addresses.at(index);
    emit selectedAddressChanged();
}

void MallCatalogue::pickRow(int row)
{
    if (row < 0 || row >= _productModel.count())
        return;
    // The returned task is not awaited; the variants load in the background.
    pick(_productModel.at(row).product);
}

std::optional<qint64> MallCatalogue::currentStock() const
{
    // A variant's stock is used only when known; otherwise the product's own stock, or none with
    // no product open.
    if (_selectedSpec && _selectedSpec->stockQuantity)
        return _selectedSpec->stockQuantity;
    return _selected ? _selected->stockQuantity : std::nullopt;
}

QString MallCatalogue::_detailAddress(const AddressModel &address) const
{
    return MallRules::orderDetailAddress(address.detailAddress, address.street);
}

QString MallCatalogue::selectedName() const
{
    return _selected ? MallRules::productName(_selected->productName) : QString();
}

QString MallCatalogue::selectedImage() const { return _selected ? MallRules::productImage(_selected->mainImage) : QString(); }

QString MallCatalogue::selectedPriceText() const
{
    return _selected ? MallRules::priceText(_selected->price, _selected->pointsPrice) : QString();
}

QString MallCatalogue::stockText() const { return MallRules::stockText(currentStock()); }

bool MallCatalogue::outOfStock() const { return MallRules::outOfStock(currentStock()); }

int MallCatalogue::selectedAddressIndex() const
{
    if (!_selectedAddress)
        return -1;
    // Also -1 when the chosen address is not in the current list, as indexOf finds no equal entry.
    return int(_addresses.indexOf(*_selectedAddress));
}

} // namespace qvl
