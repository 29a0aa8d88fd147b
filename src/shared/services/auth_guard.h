// The account-restriction guard: answers that carry 40301 or 40310..40312 are handed here. It logs the
// code and message and shows the message as a warning toast, at most once every 3 seconds; it never throws.
#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace qvl {

class AuthGuard : public QObject {
    Q_OBJECT
public:
    explicit AuthGuard(QObject *parent = nullptr) : QObject(parent) {}

    static AuthGuard &to();
    static bool isRestrictionCode(qint64 code) { return code == 40301 || (code >= 40310 && code <= 40312); }

    void handle(qint64 code, const std::optional<QString> &message);

private:
    std::optional<qint64> _lastToastAtMs; // monotonic
};

} // namespace qvl
