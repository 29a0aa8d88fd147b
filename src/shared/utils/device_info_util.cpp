/*
 * Builds the device description used for sign-in: the version part of the product version and a
 * device id kept by the storage service. collect does not throw for an unreadable version, which
 * becomes "unknown". A standard exception while reading or writing the stored id gives an empty
 * id, which toJson then leaves out.
 */
#include "device_info_util.h"

#include "core/app_version.h"
#include "core/registry.h"
#include "shared/services/storage_service.h"

#include <QRandomGenerator>

namespace qvl {

nlohmann::ordered_json DeviceInfo::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["deviceModel"] = deviceModel.toStdString();
    j["platform"] = platform.toStdString();
    j["osVersion"] = osVersion.toStdString();
    j["appVersion"] = appVersion.toStdString();
    if (!deviceId.isEmpty())
        j["deviceId"] = deviceId.toStdString();
    return j;
}

QString DeviceInfoUtil::versionOf(const QString &productVersion)
{
    const QString version = productVersion.section(QLatin1Char('+'), 0, 0).trimmed();
    return version.isEmpty() ? QStringLiteral("unknown") : version;
}

QString DeviceInfoUtil::_randomUuidV4()
{
    quint8 b[16];
    // Four 32-bit words fill the 16 bytes.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(b), reinterpret_cast<quint32 *>(b) + 4);
    // These two lines set the version-4 nibble in byte 6 and the variant bits 10 in byte 8.
    b[6] = quint8((b[6] & 0x0F) | 0x40);
    b[8] = quint8((b[8] & 0x3F) | 0x80);
    QString out;
    for (int i = 0; i < 16; ++i) {
        // Hyphens go before bytes 4, 6, 8 and 10, giving groups of 8, 4, 4, 4 and 12 hex digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += QLatin1Char('-');
        out += QString::number(b[i], 16).rightJustified(2, QLatin1Char('0'));
    }
    return out;
}

QCoro::Task<QString> DeviceInfoUtil::collectDeviceId()
{
    QString id;
    try {
        StorageService &storage = StorageService::to();
        const QString stored = storage.deviceId().value_or(QString());
        if (!stored.isEmpty())
            co_return stored;
        id = _randomUuidV4();
        // The id is stored before it is returned; if the write throws, the catch clears it and an
        // empty id comes back.
        co_await storage.setDeviceId(id);
    } catch (const std::exception &) {
        id.clear();
    }
    co_return id;
}

QCoro::Task<DeviceInfo> DeviceInfoUtil::collect()
{
    DeviceInfo info;
    // The version resource's product version (the build's outside Windows); an unreadable one leaves "unknown".
    try {
        info.appVersion = versionOf(AppVersion::read().version);
    } catch (const std::exception &) {
        info.appVersion = QStringLiteral("unknown");
    }
    info.deviceId = co_await collectDeviceId();
    co_return info;
}

} // namespace qvl
