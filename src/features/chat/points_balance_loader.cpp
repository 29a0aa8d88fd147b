#include "points_balance_loader.h"

#include "core/session_bootstrap.h"
#include "shared/api/points_api.h"
#include "shared/models/asset_display.h"

#include <QPointer>

namespace qvl {

PointsBalanceLoader::PointsBalanceLoader(QObject *parent) : QObject(parent)
{
    // Another user's balance is not this one's.
    connect(&SessionEvents::instance(), &SessionEvents::generationChanged, this, [this] {
        ++_seq;
        setBalance(std::nullopt);
        setLoading(false);
    });
}

QString PointsBalanceLoader::balanceText() const
{
    return _balance ? QString::fromUtf8("余额 ") + QString::number(*_balance) : QString();
}

void PointsBalanceLoader::setBalance(std::optional<qint64> balance)
{
    if (balance == _balance)
        return;
    _balance = balance;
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
    const std::optional<Json> answer = co_await PointsApi::getUserBalance();
    if (!self || seq != _seq)
        co_return;
    // No answer (an error or a body that is not an object): unknown, not 0.
    setBalance(answer ? std::optional<qint64>(AssetDisplay::balanceFrom(*answer).availablePoints) : std::nullopt);
    setLoading(false);
}

} // namespace qvl
