// The texts that the phone app reads from our QR codes.
#pragma once

#include <QString>

namespace qvl {

// "qvl://login?qrId=" and the sign-in id, trimmed; nothing is escaped.
inline QString buildLoginQrContent(const QString &qrId)
{
    return QStringLiteral("qvl://login?qrId=") + qrId.trimmed();
}

// "qvl://order/pay?orderId=" and the order id in decimal.
inline QString buildOrderPayQrContent(qint64 orderId)
{
    return QStringLiteral("qvl://order/pay?orderId=") + QString::number(orderId);
}

} // namespace qvl
