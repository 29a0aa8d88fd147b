// The description of this device that the text-message sign-in carries: the application's version and a
// random id made once and kept in the store; the other fields are always "unknown".
#pragma once

#include <QString>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

namespace qvl {

struct DeviceInfo {
    QString deviceModel = QStringLiteral("unknown");
    QString platform = QStringLiteral("unknown");
    QString osVersion = QStringLiteral("unknown");
    QString appVersion = QStringLiteral("unknown");
    QString deviceId;

    // "deviceId" only when not empty.
    nlohmann::ordered_json toJson() const;
};

class DeviceInfoUtil {
public:
    static QCoro::Task<DeviceInfo> collect();
    // The stored id, else a new one stored first; empty when neither works.
    static QCoro::Task<QString> collectDeviceId();

    // The version part of a product version ("0.1.0+1" gives "0.1.0"); "unknown" when empty.
    static QString versionOf(const QString &productVersion);
    // A version-4 UUID from the system's secure random source, lower-case 8-4-4-4-12.
    static QString _randomUuidV4();
};

} // namespace qvl
