/*
 * Runs the payment of one mall order on top of the catalogue it inherits. createOrder checks the
 * selection, posts the order, runs one status check and then starts the poll and countdown timers.
 * Each poll tick reads the order list through checkPayStatus unless a check is still in flight,
 * and each countdown tick recomputes the time left from the clock. The first order-list answer
 * that carries the order's creation time moves the countdown onto the server's clock. Both timers
 * stop on status 1 or 2, on expiry, at the poll cap, on closePay and on destruction, and MallPages
 * registers one controller per page visit.
 */
#include "mall_controller.h"

#include "features/mall/mall_order_api.h"
#include "features/mall/mall_rules.h"
#include "shared/api/api_call.h"
#include "shared/services/registry.h"
#include "shared/utils/log.h"
#include "shared/values/qr_payloads.h"

#include <QJSEngine>
#include <QPointer>

namespace qvl {

namespace {
// Turns the exception's UTF-8 text into a QString for the log and for user-facing errors.
QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }
} // namespace

MallController::MallController(QObject *parent) : MallCatalogue(parent)
{
    // The lambdas capture this, and the destructor stops both timers through onClose before any
    // member is destroyed.
    _pollTimer.setCallback([this] { _pollTick(); });
    _countdownTimer.setCallback([this] { tickCountdown(); });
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

// All expiry and remaining-time math reads this one clock, so Clock::current() decides what "now"
// is for the whole payment flow.
QDateTime MallController::now() const { return Clock::current().nowLocal(); }

// ---------------------------------------------------------------- payment

QCoro::Task<bool> MallController::createOrder()
{
    // The guards run in order: product, address, a variant with a positive id, then stock. Each
    // failure returns false before any request is sent or any flag is set, and all of them except
    // the missing product set an error.
    if (!selected())
        co_return false;
    if (!selectedAddress()) {
        setError(QStringLiteral("请先添加收货地址（在手机端「我的 → 收货地址」里添加）"));
        co_return false;
    }
    // An id that is missing or below 1 counts as unselected, and the message differs when the
    // product has no variants at all.
    if (!selectedSpec() || !selectedSpec()->id || *selectedSpec()->id < 1) {
        setError(specs().isEmpty() ? QStringLiteral("该商品没有可售规格（skuList 为空），暂时无法下单")
                                  : QStringLiteral("请先选择商品规格"));
        co_return false;
    }
    // Unknown stock (nullopt) does not block the order; only a known count of 0 or less does.
    if (const auto stock = currentStock(); stock && *stock <= 0) {
        setError(QStringLiteral("该规格暂时无货"));
        co_return false;
    }
    // The coroutine suspends across network calls. self becomes null if the controller is deleted
    // meanwhile, and each resume checks it before touching any member.
    QPointer<MallController> self(this);
    setFlag<MallController>(_submitting, true, &MallController::submittingChanged);
    setError(QString());
    // A new order starts from nothing: no status or cancel of the order before it carries over.
    _payStatus.reset();
    _cancelling = false;
    emit payChanged();
    // The body is built from the selection before the await, so a selection change during the
    // request does not alter it.
    const Json body = MallRules::orderBody(*selected(), *selectedSpec()->id, *selectedAddress());
    QString failure;
    try {
        const Json answer = co_await MallOrderApi::createOrder(body);
        if (!self)
            co_return false;
        // An id comes back only with code 200 and a positive orderId in data. Any other answer
        // shows the server's message, and the log gets the answer with the phone and detail
        // address masked.
        const std::optional<qint64> orderId = MallRules::orderIdFromResponse(answer);
        if (!orderId) {
            setError(MallRules::errorMessage(answer));
            Log::line(QStringLiteral("[Mall] 下单失败: ") + ApiCall::show(MallRules::loggedOrderBody(answer)));
            setFlag<MallController>(_submitting, false, &MallController::submittingChanged);
            co_return false;
        }
        // The local time is only a first guess at the creation time. Clearing _anchored lets the
        // next order-list answer replace it with the server's time.
        _payOrderId = orderId;
        _payCreatedAt = now();
        _payRemaining = MallRules::kPayWindow;
        _payExpired = false;
        _anchored = false;
        emit payChanged();
        // One check runs before the timers start, so the countdown's first tick can already use
        // the anchored time if the order was found.
        co_await checkPayStatus();
        if (!self)
            co_return false;
        startPolling();
        startPayCountdown();
        setFlag<MallController>(_submitting, false, &MallController::submittingChanged);
        co_return true;
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return false;
    setError(MallRules::errorMessageFromException(failure));
    setFlag<MallController>(_submitting, false, &MallController::submittingChanged);
    co_return false;
}

// The lambda takes the QPointer by value, so the coroutine frame keeps its own copy. The task is
// not awaited, and orderFinished is emitted only if the controller still exists.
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
    // The id is copied before the await and compared afterwards, so an answer that arrives after
    // the order was replaced or closed is ignored.
    const qint64 id = *_payOrderId;
    QPointer<MallController> self(this);
    _checking = true;
    try {
        // Only page 1 of 20 orders is read; an order missing from that page leaves the status as
        // it was. A transport failure is only logged, so polling goes on.
        const Json answer = co_await MallOrderApi::getOrderList();
        if (!self)
            co_return;
        // The answer of an order that was closed meanwhile changes nothing.
        if (_payOrderId == id) {
            if (const auto status = MallRules::findOrderStatus(answer, id)) {
                _payStatus = status;
                emit payChanged();
            }
            // Anchoring is tried even when the order's row gives no status.
            _anchorToServerTime(answer, id);
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Log::line(QStringLiteral("[Mall] 订单状态查询失败（继续轮询）: ") + errorText(e));
    }
    _checking = false;
}

// Runs once per order. The first answer that gives the order's createTime, createdTime or time
// sets _payCreatedAt to it and recomputes the time left. Example: the server created the order at
// 12:00:00 and the local clock reads 12:03:30, so 3.5 minutes are already used, whatever local
// time createOrder stored.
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
    // Restarting resets the counter, so the cap applies to each order: 600 ticks of 2000 ms is
    // 1,200 s, or 20 minutes.
    stopPolling();
    _pollCount = 0;
    _pollTimer.start(kPollIntervalMs, true);
}

void MallController::stopPolling() { _pollTimer.stop(); }

QCoro::Task<void> MallController::_pollTick()
{
    QPointer<MallController> self(this);
    // The tick counts before the check, so ticks skipped while a check is in flight still move
    // toward the cap.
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
    // A second start replaces the running countdown, and the immediate tick shows the time left
    // without waiting a second.
    stopPayCountdown();
    _countdownTimer.start(kCountdownIntervalMs, true);
    tickCountdown();
}

void MallController::stopPayCountdown() { _countdownTimer.stop(); }

void MallController::tickCountdown()
{
    // With no creation time (no order, or after closePay) there is nothing to count.
    if (!_payCreatedAt)
        return;
    if (_payStatus == 1 || _payStatus == 2) {
        stopPayCountdown();
        stopPolling();
        return;
    }
    const QDateTime t = now();
    // The time left is recomputed from the clock on each tick rather than decremented, so late
    // ticks do not drift. Once expired it is pinned at 0, and _payExpired makes timedOut true
    // unless the order is paid.
    _payRemaining = MallRules::remainPayTime(*_payCreatedAt, t);
    if (MallRules::isPayExpired(*_payCreatedAt, t)) {
        _payRemaining = std::chrono::milliseconds(0);
        _payExpired = true;
        stopPayCountdown();
        stopPolling();
    }
    emit payChanged();
}

// _cancelling blocks a second request and is shown to the views. On code 200 the order becomes
// status 2 only if it is still the current one; any other code or an exception sets an error.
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

// Returns to the no-order state: every pay field is cleared and both timers are stopped, so
// hasPayOrder turns false.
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

// Status 1 is checked before timedOut in both texts, and timedOut is false once paid anyway.
QString MallController::payTitle() const { return MallRules::payDialogTitle(timedOut(), _payStatus); }

QString MallController::payStatusText() const { return MallRules::payDialogStatusText(timedOut(), _payStatus); }

// ---------------------------------------------------------------- the page's opener

MallPages *MallPages::create(QQmlEngine *, QJSEngine *)
{
    // A single instance is created on first use. CppOwnership keeps the JS engine's garbage
    // collector from deleting it.
    static MallPages *instance = new MallPages;
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

MallController *MallPages::open()
{
    // The new controller is registered and marked CppOwnership, and its loads start before QML
    // receives it.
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
            // It is removed only if the registry still holds this same controller, so a close that
            // lands after a newer open leaves the newer controller in place.
            if (closing && Registry::find<MallController>() == closing.data())
                Registry::remove<MallController>();
        },
        Qt::QueuedConnection);
}

} // namespace qvl
