// The backend's QR sign-in: create a session whose code the phone scans, then poll its state. Both calls
// read the code leniently (the text "200" succeeds) and give none on every failure.
#pragma once

#include "shared/models/qr_login_models.h"

#include <optional>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

namespace qvl {

class QrLoginService {
public:
    static QCoro::Task<std::optional<QrLoginSession>> create();
    // Nothing is sent for a blank id.
    static QCoro::Task<std::optional<QrLoginState>> poll(QString qrId);

    // The code's text form parsed as a decimal integer; 0 when absent, null or unparsable.
    static qint64 lenientCode(const nlohmann::ordered_json &body);
    // The payload drawn for a sign-in id.
    static QString loginQrContent(const QString &qrId);
};

} // namespace qvl
