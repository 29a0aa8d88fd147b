/*
 * Maps each QR sign-in state to what the sign-in page shows. panelFor gives the panel's icon,
 * title, hint and renew text, and statusLineFor gives the line under the code. Three predicates
 * sort the states into those that show the code, those a panel covers, and those that can ask for
 * a new code. The functions keep no state and agree with one another: the states with an empty
 * panel are exactly those where showsPanel is false, and each renewable state has an action text
 * and no status line.
 */
#include "qr_login_display.h"

namespace qvl {

using Status = QrLoginController::Status;

QrPanelLook QrLoginDisplay::panelFor(Status status)
{
    switch (status) {
    case Status::Scanned:
        return {QStringLiteral("phone"), QStringLiteral("已扫码"), QStringLiteral("请在手机上点击「确认登录」"), {}};
    case Status::Confirmed:
        return {QStringLiteral("done"), QStringLiteral("登录成功"), QStringLiteral("正在进入…"), {}};
    case Status::Expired:
        return {QStringLiteral("expired"), QStringLiteral("二维码已过期"), QStringLiteral("二维码有效期 5 分钟"),
                QStringLiteral("刷新二维码")};
    case Status::Rejected:
        return {QStringLiteral("cancel"), QStringLiteral("已取消登录"), QStringLiteral("你在手机上取消了本次登录"),
                QStringLiteral("重新获取")};
    case Status::Failed:
        return {QStringLiteral("offline"), QStringLiteral("二维码获取失败"), QStringLiteral("检查网络后重试"),
                QStringLiteral("重新获取")};
    case Status::Loading:
    case Status::Waiting:
        break;
    }
    // Loading and Waiting arrive here and get an empty look: no icon and no button.
    return {};
}

QString QrLoginDisplay::statusLineFor(Status status, const QString &remainText)
{
    switch (status) {
    case Status::Loading:
        return QStringLiteral("正在获取二维码…");
    case Status::Confirmed:
        return QStringLiteral("正在进入主界面…");
    case Status::Waiting:
    case Status::Scanned:
        // The remaining time comes in already formatted, so this line only frames it.
        return QStringLiteral("二维码 ") + remainText + QStringLiteral(" 后失效");
    case Status::Expired:
    case Status::Rejected:
    case Status::Failed:
        break;
    }
    return {};
}

bool QrLoginDisplay::showsCode(Status status)
{
    return status == Status::Loading || status == Status::Waiting || status == Status::Scanned;
}

bool QrLoginDisplay::renewable(Status status)
{
    return status == Status::Expired || status == Status::Rejected || status == Status::Failed;
}

bool QrLoginDisplay::showsPanel(Status status) { return status != Status::Loading && status != Status::Waiting; }

} // namespace qvl
