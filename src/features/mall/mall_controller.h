// The points mall's state: the category sidebar, the product grid with its paging and search, the product
// on the detail sheet with its variants, the shipping addresses, and the one order being paid (created
// here, then its status polled every 2 s while a 20-minute payment window counts down).
#pragma once

#include "features/mall/mall_list_models.h"
#include "shared/models/address_model.h"
#include "shared/models/product_models.h"
#include "shared/utils/clock.h"
#include "shared/utils/json_reader.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

class QQmlEngine;
class QJSEngine;

namespace qvl {

class MallController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by MallPages")
    Q_PROPERTY(qvl::MallCategoryListModel *categories READ categoryModel CONSTANT)
    Q_PROPERTY(int productCount READ productCount NOTIFY countsChanged)
    Q_PROPERTY(int specCount READ specCount NOTIFY countsChanged)
    Q_PROPERTY(int addressCount READ addressCount NOTIFY countsChanged)
    Q_PROPERTY(bool categoriesLoading READ categoriesLoading NOTIFY categoriesLoadingChanged)
    Q_PROPERTY(qint64 categoryId READ categoryId NOTIFY categoryIdChanged)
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
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    // The order being paid, as the payment dialog shows it.
    Q_PROPERTY(bool hasPayOrder READ hasPayOrder NOTIFY payChanged)
    Q_PROPERTY(QString payOrderText READ payOrderText NOTIFY payChanged)
    Q_PROPERTY(QString payQrContent READ payQrContent NOTIFY payChanged)
    Q_PROPERTY(bool paid READ paid NOTIFY payChanged)
    Q_PROPERTY(bool timedOut READ timedOut NOTIFY payChanged)
    Q_PROPERTY(bool ended READ ended NOTIFY payChanged)
    Q_PROPERTY(bool cancelRow READ cancelRow NOTIFY payChanged)
    Q_PROPERTY(bool payExpired READ payExpired NOTIFY payChanged)
    Q_PROPERTY(bool hasRemaining READ hasRemaining NOTIFY payChanged)
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY payChanged)
    Q_PROPERTY(QString payTitle READ payTitle NOTIFY payChanged)
    Q_PROPERTY(QString payStatusText READ payStatusText NOTIFY payChanged)
    Q_PROPERTY(bool cancelling READ cancelling NOTIFY payChanged)
public:
    static constexpr qint64 kPollIntervalMs = 2000;
    static constexpr qint64 kCountdownIntervalMs = 1000;
    static constexpr int kMaxPollCount = 600;

    explicit MallController(QObject *parent = nullptr);
    ~MallController() override; // the close hook

    // Starts the category, first-page and address loads, without waiting for them.
    void onInit();
    void onClose();

    QCoro::Task<void> loadCategories();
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

    // Payment.
    QCoro::Task<bool> createOrder();
    QCoro::Task<void> checkPayStatus();
    void _anchorToServerTime(const Json &answer, qint64 orderId);
    void startPolling();
    void stopPolling();
    QCoro::Task<void> _pollTick();
    int maxPollCount() const { return kMaxPollCount; }
    void startPayCountdown();
    void stopPayCountdown();
    void tickCountdown();
    QCoro::Task<void> cancelTimedOutOrder();
    Q_INVOKABLE void closePay();

    // For the views: the same operations without awaiting them.
    Q_INVOKABLE void selectCategoryById(qint64 id) { selectCategory(id); }
    Q_INVOKABLE void searchFor(const QString &text) { search(text); }
    Q_INVOKABLE void loadMore() { loadNextPage(); }
    // The grid's "重试" after a failed first page.
    Q_INVOKABLE void reload() { loadFirstPage(); }
    Q_INVOKABLE void pickRow(int row);
    Q_INVOKABLE void chooseSpecById(qint64 specId);
    Q_INVOKABLE void chooseAddress(int index);
    // Runs createOrder; orderFinished tells the outcome.
    Q_INVOKABLE void submitOrder();
    Q_INVOKABLE void cancelOrder() { cancelTimedOutOrder(); }

    // State.
    MallCategoryListModel *categoryModel() { return &_categoryModel; }
    MallProductListModel *productModel() { return &_productModel; }
    MallSpecListModel *specModel() { return &_specModel; }
    MallAddressListModel *addressModel() { return &_addressModel; }
    const QList<ProductCategory> &categories() const { return _categories; }
    const QList<Product> &products() const { return _products; }
    const QList<ProductSpec> &specs() const { return _specs; }
    const QList<AddressModel> &addresses() const { return _addresses; }
    bool categoriesLoading() const { return _categoriesLoading; }
    qint64 categoryId() const { return _categoryId; }
    bool loading() const { return _loading; }
    bool loadingMore() const { return _loadingMore; }
    bool hasMore() const { return _hasMore; }
    int page() const { return _page; }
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
    bool submitting() const { return _submitting; }

    std::optional<qint64> payOrderId() const { return _payOrderId; }
    std::optional<qint64> payStatus() const { return _payStatus; }
    std::optional<QDateTime> payCreatedAt() const { return _payCreatedAt; }
    std::optional<std::chrono::milliseconds> payRemaining() const { return _payRemaining; }
    bool payExpired() const { return _payExpired; }
    bool cancelling() const { return _cancelling; }
    int pollCount() const { return _pollCount; }
    bool anchored() const { return _anchored; }
    bool polling() const { return _pollTimer.isActive(); }
    bool checking() const { return _checking; }
    bool countingDown() const { return _countdownTimer.isActive(); }

    bool hasPayOrder() const { return _payOrderId.has_value(); }
    int productCount() const { return _productModel.count(); }
    int specCount() const { return _specModel.count(); }
    int addressCount() const { return _addressModel.count(); }
    QString payOrderText() const { return _payOrderId ? QString::number(*_payOrderId) : QStringLiteral("-"); }
    QString payQrContent() const;
    bool paid() const { return _payStatus == 1; }
    bool timedOut() const { return _payExpired && !paid(); }
    bool ended() const { return timedOut() || _payStatus == 2; }
    bool cancelRow() const { return timedOut() && _payStatus != 2; }
    bool hasRemaining() const { return _payRemaining.has_value(); }
    QString countdownText() const;
    QString payTitle() const;
    QString payStatusText() const;

signals:
    void categoriesLoadingChanged();
    void categoryIdChanged();
    void loadingChanged();
    void loadingMoreChanged();
    void hasMoreChanged();
    void keywordChanged();
    void errorChanged();
    void selectedChanged();
    void stockChanged();
    void specsLoadingChanged();
    void selectedAddressChanged();
    void addressesLoadingChanged();
    void submittingChanged();
    void payChanged();
    void countsChanged();
    // The end of submitOrder: true when an order was created and its payment is being tracked.
    void orderFinished(bool created);

private:
    void setError(const QString &text);
    void setFlag(bool &field, bool value, void (MallController::*signal)());
    void setSelectedSpec(std::optional<ProductSpec> spec);
    QDateTime now() const;

    QList<ProductCategory> _categories;
    bool _categoriesLoading = false;
    qint64 _categoryId = 0;
    QList<Product> _products;
    bool _loading = false;
    bool _loadingMore = false;
    QString _keyword;
    QString _error;
    int _page = 1;
    bool _hasMore = true;
    // Each first-page load has its number: only the newest one's answer is shown.
    quint64 _firstPageSeq = 0;
    std::optional<Product> _selected;
    std::optional<ProductSpec> _selectedSpec;
    QList<ProductSpec> _specs;
    bool _specsLoading = false;
    QList<AddressModel> _addresses;
    std::optional<AddressModel> _selectedAddress;
    bool _addressesLoading = false;
    bool _submitting = false;
    std::optional<qint64> _payOrderId;
    std::optional<qint64> _payStatus;
    std::optional<QDateTime> _payCreatedAt;
    std::optional<std::chrono::milliseconds> _payRemaining;
    bool _payExpired = false;
    bool _cancelling = false;
    Timer _pollTimer;
    Timer _countdownTimer;
    int _pollCount = 0;
    bool _anchored = false;
    // A status check is on its way: a poll tick meanwhile sends nothing.
    bool _checking = false;

    MallCategoryListModel _categoryModel;
    MallProductListModel _productModel;
    MallSpecListModel _specModel;
    MallAddressListModel _addressModel;
};

// What the mall page asks for: a new controller each time the page opens (registered on the current
// route, replacing an earlier one), and its removal when the page closes.
class MallPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static MallPages *create(QQmlEngine *, QJSEngine *);
    Q_INVOKABLE qvl::MallController *open();
    Q_INVOKABLE void close(qvl::MallController *controller);

private:
    explicit MallPages(QObject *parent = nullptr) : QObject(parent) {}
};

} // namespace qvl
