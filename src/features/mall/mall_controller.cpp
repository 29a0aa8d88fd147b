#include "mall_controller.h"

#include "features/mall/mall_order_api.h"
#include "features/mall/mall_rules.h"
#include "shared/api/address_api.h"
#include "shared/api/api_call.h"
#include "shared/api/product_api.h"
#include "shared/services/registry.h"
#include "shared/utils/log.h"
#include "shared/values/qr_payloads.h"

#include <QJSEngine>
#include <QPointer>

namespace qvl {

namespace {
QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }
} // namespace

MallController::MallController(QObject *parent) : QObject(parent)
{
    _pollTimer.setCallback([this] { _pollTick(); });
    _countdownTimer.setCallback([this] { tickCountdown(); });
    _categoryModel.setCategories({}, 0);
    for (ListModelBase *m : std::initializer_list<ListModelBase *>{&_productModel, &_specModel, &_addressModel})
        connect(m, &ListModelBase::countChanged, this, &MallController::countsChanged);
}

MallController::~MallController() { onClose(); }

void MallController::onInit()
{
    loadCategories();
    loadFirstPage();
    loadAddresses();
}

void MallController::onClose()
{
    stopPolling();
    stopPayCountdown();
}

QDateTime MallController::now() const { return Clock::current().nowLocal(); }

void MallController::setError(const QString &text)
{
    if (_error == text)
        return;
    _error = text;
    emit errorChanged();
}

void MallController::setFlag(bool &field, bool value, void (MallController::*signal)())
{
    if (field == value)
        return;
    field = value;
    emit(this->*signal)();
}

// ---------------------------------------------------------------- catalogue

QCoro::Task<void> MallController::loadCategories()
{
    QPointer<MallController> self(this);
    setFlag(_categoriesLoading, true, &MallController::categoriesLoadingChanged);
    QString failure;
    bool failed = false;
    try {
        const CategoryListResponse answer = co_await ProductApi::getCategoryList();
        if (!self)
            co_return;
        _categories = answer.code == 200 ? answer.data : QList<ProductCategory>();
    } catch (const std::exception &e) {
        failed = true;
        failure = errorText(e);
    }
    if (!self)
        co_return;
    if (failed) {
        _categories.clear();
        Log::line(QStringLiteral("[Mall] 大类加载失败: ") + failure);
    }
    _categoryModel.setCategories(_categories, _categoryId);
    setFlag(_categoriesLoading, false, &MallController::categoriesLoadingChanged);
}

QCoro::Task<void> MallController::loadFirstPage()
{
    QPointer<MallController> self(this);
    const quint64 seq = ++_firstPageSeq;
    _page = 1;
    setFlag(_hasMore, true, &MallController::hasMoreChanged);
    setFlag(_loading, true, &MallController::loadingChanged);
    setError(QString());
    const std::optional<qint64> category = _categoryId < 1 ? std::nullopt : std::optional<qint64>(_categoryId);
    const QString name = _keyword.trimmed();
    std::optional<ProductListResponse> answer;
    QString failure;
    try {
        answer = co_await ProductApi::getProducts(category, name, 1);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    // A newer first page was asked for meanwhile: this answer is not shown.
    if (!self || seq != _firstPageSeq)
        co_return;
    if (answer && answer->code && *answer->code != 200) {
        // A refused page is no empty category.
        const QString msg = answer->msg.value_or(QString()).trimmed();
        failure = msg.isEmpty() ? QStringLiteral("加载失败（") + QString::number(*answer->code) + QStringLiteral("）") : msg;
        answer.reset();
    }
    if (answer) {
        _products = answer->rows;
        _productModel.replaceProducts(_products);
        _page = 1;
        setFlag(_hasMore, qint64(_products.size()) < answer->total, &MallController::hasMoreChanged);
    } else {
        setError(QStringLiteral("商品加载失败：") + failure);
        Log::line(QStringLiteral("[Mall] 商品加载失败: ") + failure);
    }
    setFlag(_loading, false, &MallController::loadingChanged);
}

QCoro::Task<void> MallController::loadNextPage()
{
    if (_loadingMore || !_hasMore || _loading)
        co_return;
    QPointer<MallController> self(this);
    setFlag(_loadingMore, true, &MallController::loadingMoreChanged);
    const int next = _page + 1;
    const std::optional<qint64> category = _categoryId < 1 ? std::nullopt : std::optional<qint64>(_categoryId);
    const QString name = _keyword.trimmed();
    try {
        const ProductListResponse answer = co_await ProductApi::getProducts(category, name, next);
        if (!self)
            co_return;
        if (answer.rows.isEmpty()) {
            setFlag(_hasMore, false, &MallController::hasMoreChanged);
        } else {
            _page = next;
            _products.append(answer.rows);
            _productModel.appendProducts(answer.rows);
            setFlag(_hasMore, qint64(_products.size()) < answer.total, &MallController::hasMoreChanged);
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Log::line(QStringLiteral("[Mall] 加载更多失败: ") + errorText(e));
    }
    setFlag(_loadingMore, false, &MallController::loadingMoreChanged);
}

QCoro::Task<void> MallController::selectCategory(qint64 id)
{
    if (id == _categoryId)
        co_return;
    _categoryId = id;
    _categoryModel.setSelected(id);
    emit categoryIdChanged();
    co_await loadFirstPage();
}

QCoro::Task<void> MallController::search(QString text)
{
    if (_keyword != text) {
        _keyword = text;
        emit keywordChanged();
    }
    co_await loadFirstPage();
}

QCoro::Task<void> MallController::loadAddresses()
{
    QPointer<MallController> self(this);
    setFlag(_addressesLoading, true, &MallController::addressesLoadingChanged);
    try {
        const std::optional<AddressListResponse> answer = co_await AddressApi::getList();
        if (!self)
            co_return;
        _addresses = answer ? answer->data : QList<AddressModel>();
        _addressModel.setAddresses(_addresses);
        if (!_addresses.isEmpty() && !_selectedAddress) {
            _selectedAddress = _addresses.first();
            for (const AddressModel &a : std::as_const(_addresses))
                if (a.isDefault == 1) {
                    _selectedAddress = a;
                    break;
                }
        }
        emit selectedAddressChanged();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Log::line(QStringLiteral("[Mall] 地址加载失败: ") + errorText(e));
    }
    setFlag(_addressesLoading, false, &MallController::addressesLoadingChanged);
}

QCoro::Task<void> MallController::pick(Product product)
{
    _selected = std::move(product);
    setSelectedSpec(std::nullopt);
    _specs.clear();
    _specModel.setSpecs({}, std::nullopt);
    setError(QString());
    emit selectedChanged();
    emit stockChanged();
    co_await loadSpecs();
}

QCoro::Task<void> MallController::loadSpecs()
{
    if (!_selected || !_selected->id)
        co_return;
    const qint64 id = *_selected->id;
    QPointer<MallController> self(this);
    const auto stillOpen = [&] { return _selected && _selected->id == id; };
    setFlag(_specsLoading, true, &MallController::specsLoadingChanged);
    try {
        const ProductDetailResponse answer = co_await ProductApi::getProductDetail(id);
        if (!self)
            co_return;
        const QList<ProductSpec> list = answer.data ? toSpecs(answer.data->skuList) : QList<ProductSpec>();
        // Another product was opened meanwhile: its own load fills the sheet.
        if (stillOpen()) {
            _specs = list;
            const std::optional<ProductSpec> first = list.isEmpty() ? std::nullopt : std::optional<ProductSpec>(list.first());
            _specModel.setSpecs(_specs, first ? first->id : std::nullopt);
            setSelectedSpec(first);
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Log::line(QStringLiteral("[Mall] 商品详情加载失败: ") + errorText(e));
        if (stillOpen())
            setError(QStringLiteral("规格加载失败：") + errorText(e));
    }
    setFlag(_specsLoading, false, &MallController::specsLoadingChanged);
}

QList<ProductSpec> MallController::toSpecs(const QList<ProductSku> &skus)
{
    QList<ProductSpec> specs;
    for (const ProductSku &sku : skus) {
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

void MallController::setSelectedSpec(std::optional<ProductSpec> spec)
{
    _selectedSpec = std::move(spec);
    _specModel.setSelected(_selectedSpec ? _selectedSpec->id : std::nullopt);
    emit stockChanged();
}

void MallController::chooseSpec(const ProductSpec &spec) { setSelectedSpec(spec); }

void MallController::chooseSpecById(qint64 specId)
{
    for (const ProductSpec &s : std::as_const(_specs))
        if (s.id == specId) {
            chooseSpec(s);
            return;
        }
}

void MallController::chooseAddress(int index)
{
    if (index < 0 || index >= _addresses.size())
        return;
    _selectedAddress = _addresses.at(index);
    emit selectedAddressChanged();
}

void MallController::pickRow(int row)
{
    if (row < 0 || row >= _productModel.count())
        return;
    pick(_productModel.at(row).product);
}

std::optional<qint64> MallController::currentStock() const
{
    if (_selectedSpec && _selectedSpec->stockQuantity)
        return _selectedSpec->stockQuantity;
    return _selected ? _selected->stockQuantity : std::nullopt;
}

QString MallController::_detailAddress(const AddressModel &address) const
{
    return MallRules::orderDetailAddress(address.detailAddress, address.street);
}

QString MallController::selectedName() const
{
    return _selected ? MallRules::productName(_selected->productName) : QString();
}

QString MallController::selectedImage() const { return _selected ? MallRules::productImage(_selected->mainImage) : QString(); }

QString MallController::selectedPriceText() const
{
    return _selected ? MallRules::priceText(_selected->price, _selected->pointsPrice) : QString();
}

QString MallController::stockText() const { return MallRules::stockText(currentStock()); }

bool MallController::outOfStock() const { return MallRules::outOfStock(currentStock()); }

int MallController::selectedAddressIndex() const
{
    if (!_selectedAddress)
        return -1;
    return int(_addresses.indexOf(*_selectedAddress));
}

// ---------------------------------------------------------------- payment

QCoro::Task<bool> MallController::createOrder()
{
    if (!_selected)
        co_return false;
    if (!_selectedAddress) {
        setError(QStringLiteral("请先添加收货地址（在手机端「我的 → 收货地址」里添加）"));
        co_return false;
    }
    if (!_selectedSpec || !_selectedSpec->id || *_selectedSpec->id < 1) {
        setError(_specs.isEmpty() ? QStringLiteral("该商品没有可售规格（skuList 为空），暂时无法下单")
                                  : QStringLiteral("请先选择商品规格"));
        co_return false;
    }
    if (const auto stock = currentStock(); stock && *stock <= 0) {
        setError(QStringLiteral("该规格暂时无货"));
        co_return false;
    }
    QPointer<MallController> self(this);
    setFlag(_submitting, true, &MallController::submittingChanged);
    setError(QString());
    // A new order starts from nothing: no status or cancel of the order before it carries over.
    _payStatus.reset();
    _cancelling = false;
    emit payChanged();
    const Json body = MallRules::orderBody(*_selected, *_selectedSpec->id, *_selectedAddress);
    QString failure;
    try {
        const Json answer = co_await MallOrderApi::createOrder(body);
        if (!self)
            co_return false;
        const std::optional<qint64> orderId = MallRules::orderIdFromResponse(answer);
        if (!orderId) {
            setError(MallRules::errorMessage(answer));
            Log::line(QStringLiteral("[Mall] 下单失败: ") + ApiCall::show(MallRules::loggedOrderBody(answer)));
            setFlag(_submitting, false, &MallController::submittingChanged);
            co_return false;
        }
        _payOrderId = orderId;
        _payCreatedAt = now();
        _payRemaining = MallRules::kPayWindow;
        _payExpired = false;
        _anchored = false;
        emit payChanged();
        co_await checkPayStatus();
        if (!self)
            co_return false;
        startPolling();
        startPayCountdown();
        setFlag(_submitting, false, &MallController::submittingChanged);
        co_return true;
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return false;
    setError(MallRules::errorMessageFromException(failure));
    setFlag(_submitting, false, &MallController::submittingChanged);
    co_return false;
}

void MallController::submitOrder()
{
    QPointer<MallController> self(this);
    [](QPointer<MallController> self) -> QCoro::Task<void> {
        const bool created = co_await self->createOrder();
        if (self)
            emit self->orderFinished(created);
    }(self);
}

QCoro::Task<void> MallController::checkPayStatus()
{
    if (!_payOrderId)
        co_return;
    const qint64 id = *_payOrderId;
    QPointer<MallController> self(this);
    _checking = true;
    try {
        const Json answer = co_await MallOrderApi::getOrderList();
        if (!self)
            co_return;
        // The answer of an order that was closed meanwhile changes nothing.
        if (_payOrderId == id) {
            if (const auto status = MallRules::findOrderStatus(answer, id)) {
                _payStatus = status;
                emit payChanged();
            }
            _anchorToServerTime(answer, id);
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Log::line(QStringLiteral("[Mall] 订单状态查询失败（继续轮询）: ") + errorText(e));
    }
    _checking = false;
}

void MallController::_anchorToServerTime(const Json &answer, qint64 orderId)
{
    if (_anchored)
        return;
    const std::optional<QDateTime> created = MallRules::findOrderCreatedAt(answer, orderId);
    if (!created)
        return;
    _anchored = true;
    _payCreatedAt = created;
    _payRemaining = MallRules::remainPayTime(*created, now());
    emit payChanged();
    tickCountdown();
}

void MallController::startPolling()
{
    stopPolling();
    _pollCount = 0;
    _pollTimer.start(kPollIntervalMs, true);
}

void MallController::stopPolling() { _pollTimer.stop(); }

QCoro::Task<void> MallController::_pollTick()
{
    QPointer<MallController> self(this);
    ++_pollCount;
    // The check before this one is still waiting for the backend: the tick counts but sends nothing.
    if (!_checking) {
        co_await checkPayStatus();
        if (!self)
            co_return;
    }
    if (_payExpired || _payStatus == 1 || _payStatus == 2 || _pollCount >= kMaxPollCount) {
        // The last poll may fall on the window's last second: the countdown sees it before it stops.
        if (_countdownTimer.isActive())
            tickCountdown();
        stopPolling();
        stopPayCountdown();
    }
}

void MallController::startPayCountdown()
{
    stopPayCountdown();
    _countdownTimer.start(kCountdownIntervalMs, true);
    tickCountdown();
}

void MallController::stopPayCountdown() { _countdownTimer.stop(); }

void MallController::tickCountdown()
{
    if (!_payCreatedAt)
        return;
    if (_payStatus == 1 || _payStatus == 2) {
        stopPayCountdown();
        stopPolling();
        return;
    }
    const QDateTime t = now();
    _payRemaining = MallRules::remainPayTime(*_payCreatedAt, t);
    if (MallRules::isPayExpired(*_payCreatedAt, t)) {
        _payRemaining = std::chrono::milliseconds(0);
        _payExpired = true;
        stopPayCountdown();
        stopPolling();
    }
    emit payChanged();
}

QCoro::Task<void> MallController::cancelTimedOutOrder()
{
    if (!_payOrderId || _cancelling)
        co_return;
    QPointer<MallController> self(this);
    const qint64 id = *_payOrderId;
    _cancelling = true;
    emit payChanged();
    try {
        const Json answer = co_await MallOrderApi::cancelOrder(id);
        if (!self)
            co_return;
        if (MallRules::responseCode(answer) == 200) {
            if (_payOrderId == id)
                _payStatus = 2;
        } else {
            setError(QStringLiteral("取消订单失败：") + MallRules::errorMessage(answer));
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        setError(QStringLiteral("取消订单失败：") + errorText(e));
    }
    _cancelling = false;
    emit payChanged();
}

void MallController::closePay()
{
    stopPolling();
    stopPayCountdown();
    _payOrderId.reset();
    _payStatus.reset();
    _payCreatedAt.reset();
    _payRemaining.reset();
    _payExpired = false;
    _cancelling = false;
    _anchored = false;
    emit payChanged();
}

QString MallController::payQrContent() const { return _payOrderId ? buildOrderPayQrContent(*_payOrderId) : QString(); }

QString MallController::countdownText() const
{
    return _payRemaining ? MallRules::countdownText(*_payRemaining) : QString();
}

QString MallController::payTitle() const { return MallRules::payDialogTitle(timedOut(), _payStatus); }

QString MallController::payStatusText() const { return MallRules::payDialogStatusText(timedOut(), _payStatus); }

// ---------------------------------------------------------------- the page's opener

MallPages *MallPages::create(QQmlEngine *, QJSEngine *)
{
    static MallPages *instance = new MallPages;
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

MallController *MallPages::open()
{
    auto *c = Registry::put(new MallController);
    QJSEngine::setObjectOwnership(c, QJSEngine::CppOwnership);
    c->onInit();
    return c;
}

void MallPages::close(MallController *controller)
{
    // In the next turn: the page's views let go of the controller first.
    QPointer<MallController> closing(controller);
    QMetaObject::invokeMethod(
        this,
        [closing] {
            if (closing && Registry::find<MallController>() == closing.data())
                Registry::remove<MallController>();
        },
        Qt::QueuedConnection);
}

} // namespace qvl
