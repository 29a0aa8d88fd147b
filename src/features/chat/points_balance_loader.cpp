/*
 * Keeps the gift panel's points balance and loads it through a coroutine. A sequence counter marks
 * the newest load, and a session change bumps it too, so an answer that arrives for a superseded
 * call or an old session is dropped. A failure sets the failed flag and leaves the balance
 * unknown.
 */
#include "points_balance_loader.h"

#include "core/session_bootstrap.h"
#include "shared/api/api_call.h"
#include "features/chat/chat_views.h"
#include "shared/api/points_api.h"
#include "shared/models/asset_display.h"

#include <QPointer>

namespace qvl {

PointsBalanceLoader::PointsBalanceLoader(QObject *parent) : QObject(parent)
{
    // Another user's balance is not this one's.
    connect(&SessionEvents::instance(), &SessionEvents::generationChanged, this, [this] {
        // Bumping the counter makes any load still running discard its answer.
        ++_seq;
        setBalance(std::nullopt);
        setLoading(false);
    });
}

QString PointsBalanceLoader::balanceText() const
{
    return GiftPanelDisplay::balanceText(_balance, _failed);
}

void PointsBalanceLoader::setBalance(std::optional<qint64> balance, bool failed)
{
    // Equal values emit nothing, so bindings redraw only on a real change.
    if (balance == _balance && failed == _failed)
        return;
    _balance = balance;
    _failed = failed;
    emit balanceChanged();
}

void PointsBalanceLoader::setLoading(bool loading)
{
    if (loading == _loading)
        return;
    _loading = loading;
    emit loadingChanged();
}

QCoro::Task<void> PointsBalanceLoader::load()
{
    QPointer<PointsBalanceLoader> self(this);
    const quint64 seq = ++_seq;
    setLoading(true);
    std::optional<Json> answer;
    QString failure;
    try {
        answer = co_await PointsApi::requireUserBalance();
    } catch (const std::exception &e) {
        failure = ApiCall::errorText(e);
    }
    // The loader may be gone, or a newer load may have started. In that case the newer call owns
    // the loading flag.
    if (!self || seq != _seq)
        co_return;
    // A failed call (an error, a refusal, a body that is not an object): unknown, not 0.
    if (answer)
        setBalance(AssetDisplay::balanceFrom(*answer).availablePoints);
    else {
        Log::line(QStringLiteral("[PointsApi] getUserBalance error: ") + failure);
        setBalance(std::nullopt, true);
    }
    setLoading(false);
}

} // namespace qvl
