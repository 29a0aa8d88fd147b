#include "qr_login_display.h"

namespace qvl {

QrPanelLook QrLoginDisplay::panelFor(const QString &status)
{
    if (status == QLatin1String("SCANNED"))
        return {QStringLiteral("phone"), QStringLiteral("已扫码"), QStringLiteral("请在手机上点击「确认登录」"), {}};
    if (status == QLatin1String("CONFIRMED"))
        return {QStringLiteral("done"), QStringLiteral("登录成功"), QStringLiteral("正在进入…"), {}};
    if (status == QLatin1String("EXPIRED"))
        return {QStringLiteral("expired"), QStringLiteral("二维码已过期"), QStringLiteral("二维码有效期 5 分钟"),
                QStringLiteral("刷新二维码")};
    if (status == QLatin1String("REJECTED"))
        return {QStringLiteral("cancel"), QStringLiteral("已取消登录"), QStringLiteral("你在手机上取消了本次登录"),
                QStringLiteral("重新获取")};
    if (status == QLatin1String("FAILED"))
        return {QStringLiteral("offline"), QStringLiteral("二维码获取失败"), QStringLiteral("检查网络后重试"),
                QStringLiteral("重新获取")};
    return {};
}

QString QrLoginDisplay::statusLineFor(const QString &status, const QString &remainText)
{
    if (status == QLatin1String("LOADING"))
        return QStringLiteral("正在获取二维码…");
    if (status == QLatin1String("CONFIRMED"))
        return QStringLiteral("正在进入主界面…");
    if (status == QLatin1String("WAITING") || status == QLatin1String("SCANNED"))
        return QStringLiteral("二维码 ") + remainText + QStringLiteral(" 后失效");
    return {};
}

bool QrLoginDisplay::showsCode(const QString &status)
{
    return status == QLatin1String("LOADING") || status == QLatin1String("WAITING") || status == QLatin1String("SCANNED");
}

bool QrLoginDisplay::renewable(const QString &status)
{
    return status == QLatin1String("EXPIRED") || status == QLatin1String("REJECTED") || status == QLatin1String("FAILED");
}

} // namespace qvl
