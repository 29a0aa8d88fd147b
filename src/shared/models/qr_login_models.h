// The QR sign-in session that the desktop shows, and the state of one poll.
#pragma once

#include <QString>

namespace qvl {

struct QrLoginSession {
    QString qrId;      // never empty
    QString qrContent; // the payload drawn as the QR code
    qint64 expireSeconds = 300;
};

struct QrLoginState {
    QString status; // the backend's state word, unchanged
    QString token;

    bool isConfirmed() const { return status == QLatin1String("CONFIRMED"); }
    bool hasToken() const { return isConfirmed() && !token.isEmpty(); }
};

} // namespace qvl
