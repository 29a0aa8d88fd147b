// The points balance the gift panel shows and the gift checks read. It is loaded again each time the panel
// opens (reload); a failed call (an error, a refusal with a code other than 200, an answer that is no
// object) leaves it unknown and says so ("余额加载失败"), and an unknown balance never blocks a gift (the
// server decides then).
#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace qvl {

class PointsBalanceLoader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("found or created through the registry")
    Q_PROPERTY(bool known READ known NOTIFY balanceChanged)
    Q_PROPERTY(qint64 availablePoints READ availablePoints NOTIFY balanceChanged)
    // The last load failed: the balance is unknown, not 0.
    Q_PROPERTY(bool failed READ failed NOTIFY balanceChanged)
    // "余额 N" while known, "余额加载失败" after a failed load, else empty.
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY balanceChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    explicit PointsBalanceLoader(QObject *parent = nullptr);

    std::optional<qint64> balance() const { return _balance; }
    bool known() const { return _balance.has_value(); }
    bool failed() const { return _failed; }
    qint64 availablePoints() const { return _balance.value_or(0); }
    QString balanceText() const;
    bool loading() const { return _loading; }

    // Asks the backend; the newest of overlapping calls is the one kept.
    QCoro::Task<void> load();
    Q_INVOKABLE void reload() { load(); }

signals:
    void balanceChanged();
    void loadingChanged();

private:
    void setBalance(std::optional<qint64> balance, bool failed = false);
    void setLoading(bool loading);

    std::optional<qint64> _balance;
    bool _failed = false;
    bool _loading = false;
    quint64 _seq = 0;
};

} // namespace qvl
