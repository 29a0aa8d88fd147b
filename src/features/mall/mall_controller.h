// The points mall page's controller: the catalogue (MallCatalogue: categories, products, the detail sheet,
// addresses) and the one order being paid (created here, then its status polled every 2 s while a
// 20-minute payment window counts down).
#pragma once

#include "features/mall/mall_catalogue.h"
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

class MallController : public qvl::MallCatalogue {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by MallPages")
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
    // Runs createOrder; orderFinished tells the outcome.
    Q_INVOKABLE void submitOrder();
    Q_INVOKABLE void cancelOrder() { cancelTimedOutOrder(); }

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
    void submittingChanged();
    void payChanged();
    // The end of submitOrder: true when an order was created and its payment is being tracked.
    void orderFinished(bool created);

private:
    QDateTime now() const;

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
