/*
 * Registers the account and sign-in routes and runs the QR sign-in sessions. Profile routes read
 * and write the record returned by user(), and each write calls changed(). SMS sign-in accepts any
 * non-empty phone whose code equals _options.smsCode, and issues a token for the record in
 * _d["me"]. A QR session is created into _qr. Each poll of /app/qrLogin/status marks it polled and
 * asks qrStatus, which derives the state from the session's age or a forced state and issues the
 * token once on confirmation. forceQr lets the console and the dev controls push sessions into a
 * chosen state.
 */
#include "dev_backend.h"

#include "dev_backend_support.h"

#include "demo_images.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <cstdio>

namespace qvl::dev {

using test::FakeReply;
using test::RecordedRequest;

// ---------------------------------------------------------------- account and sign-in

void DevBackend::addAccountRoutes()
{
    // The imToken is built from the user id, e.g. user 10002 gets "im-10002".
    on("GET", QStringLiteral("/app/user/getInfo"), true, [this](Call &c) {
        Json &u = user(c.userId);
        return appOk(Json::object({{"userId", c.userId}, {"userName", u["nickname"]}, {"avatar", u["avatar"]},
                                   {"imToken", "im-" + std::to_string(c.userId)}}));
    });
    on("GET", QStringLiteral("/app/user/getUserInfo"), true, [this](Call &c) {
        // A missing or zero userId falls back to the caller's own id, so the same route serves a
        // self lookup.
        std::int64_t id = c.qInt(QStringLiteral("userId"));
        if (id == 0)
            id = c.userId;
        if (!hasUser(id))
            return failure(500, QStringLiteral("用户不存在"));
        return appOk(profileRecord(id));
    });
    on("GET", QStringLiteral("/app/user/sendCode"), false, [this](Call &c) {
        const QString phone = c.q(QStringLiteral("phone")).trimmed();
        // Only 11-digit numbers pass: a leading 1, then 3 to 9, then nine digits. For example
        // 13800000000 passes and 12800000000 fails. A bad number still gets an ok envelope, with
        // rst false.
        if (!QRegularExpression(QStringLiteral("^1[3-9]\\d{9}$")).match(phone).hasMatch())
            return appOk(Json::object({{"rst", false}}), "手机号格式不正确");
        // Nothing is sent; the fixed code from the options is printed to stdout so a developer can
        // type it in.
        std::printf("[dev-backend] 验证码已“发送”到 %s：%s\n", qPrintable(phone), qPrintable(_options.smsCode));
        std::fflush(stdout);
        return appOk(Json::object({{"rst", true}}), "发送成功");
    });
    on("POST", QStringLiteral("/app/user/login"), false, [this](Call &c) {
        const QString code = QString::fromStdString(jText(c.body, "code")).trimmed();
        const QString phone = QString::fromStdString(jText(c.body, "username")).trimmed();
        // Any non-empty phone works, and the account signed in is always _d["me"], never one
        // looked up by phone.
        if (phone.isEmpty() || code != _options.smsCode)
            return failure(500, QStringLiteral("验证码错误或已过期"));
        return appOk(Json::object({{"token", issueToken(idOf(_d["me"])).toStdString()}}), "登录成功");
    });
    on("POST", QStringLiteral("/app/user/logout"), false, [this](Call &c) {
        // Only the text after "Bearer " is removed from the tokens. A missing or different header
        // leaves the tokens as they are, though changed() still runs.
        const QByteArray authz = c.r.header("Authorization");
        if (authz.startsWith("Bearer "))
            _d["tokens"].erase(authz.mid(7).trimmed().toStdString());
        changed();
        return appOk(nullptr, "退出成功");
    });
    on("POST", QStringLiteral("/app/user/updateUserName"), true, [this](Call &c) {
        const std::string name = jText(c.body, "nickName");
        // A name of only spaces is refused, but an accepted name is stored untrimmed.
        if (QString::fromStdString(name).trimmed().isEmpty())
            return failure(500, QStringLiteral("昵称不能为空"));
        user(c.userId)["nickname"] = name;
        changed();
        return appOk(nullptr, "修改成功");
    });
    on("POST", QStringLiteral("/app/user/perfectInfo"), true, [this](Call &c) {
        Json &u = user(c.userId);
        // Empty fields are skipped, so a partial form leaves the other values as they were.
        if (const std::string name = jText(c.body, "nickName"); !name.empty())
            u["nickname"] = name;
        if (const std::string sex = jText(c.body, "sex"); !sex.empty())
            u["sex"] = sex;
        changed();
        return appOk(nullptr, "保存成功");
    });
    on("POST", QStringLiteral("/app/user/updateSlogan"), true, [this](Call &c) {
        // Unlike perfectInfo, the stored slogan is overwritten even when the body has none, with
        // whatever jText returns.
        user(c.userId)["slogan"] = jText(c.body, "slogan");
        changed();
        return appOk(nullptr, "修改成功");
    });
    on("POST", QStringLiteral("/app/user/updateBirthday"), true, [this](Call &c) {
        user(c.userId)["birthday"] = jText(c.body, "birthday");
        changed();
        return appOk(nullptr, "修改成功");
    });

    // QR sign-in.
    on("POST", QStringLiteral("/app/qrLogin/create"), false, [this](Call &) {
        QrSession s;
        // The id is "qr" followed by the first 20 hex digits of a fresh 128-bit UUID.
        s.id = QStringLiteral("qr") + QUuid::createUuid().toString(QUuid::Id128).left(20);
        s.age.start();
        // The new session is inserted before the hour-long pruning, and its age is near zero, so
        // it always survives it.
        _qr.insert(s.id, s);
        // Sessions that nobody polls any more are dropped.
        for (auto it = _qr.begin(); it != _qr.end();)
            it = it->age.elapsed() > 3600 * 1000 ? _qr.erase(it) : std::next(it);
        return appOk(Json::object({{"qrId", s.id.toStdString()}, {"qrContent", "qvl://login?qrId=" + s.id.toStdString()},
                                   {"expireSeconds", _options.qrExpireSeconds}}));
    });
    on("GET", QStringLiteral("/app/qrLogin/status"), false, [this](Call &c) {
        // An unknown or pruned id is reported as EXPIRED rather than as an error.
        auto it = _qr.find(c.q(QStringLiteral("qrId")).trimmed());
        if (it == _qr.end())
            return appOk(Json::object({{"status", "EXPIRED"}}));
        // The polled mark is what forceQr checks when asked to touch only sessions the client has
        // seen.
        it->polled = true;
        const QString status = qrStatus(*it);
        Json data = Json::object({{"status", status.toStdString()}});
        // The token is returned only in the CONFIRMED state.
        if (status == QLatin1String("CONFIRMED"))
            data["token"] = it->token.toStdString();
        return appOk(data);
    });
}

// Derives a session's state in priority order: a forced state, then expiry, then the confirm time,
// then the scan time, else WAITING. For example, with scan at 2000 ms, confirm at 5000 ms and
// expiry at 120 s, the state is SCANNED at 3 s, CONFIRMED at 6 s and EXPIRED at 121 s. A negative
// scan or confirm time turns that automatic step off.
QString DevBackend::qrStatus(QrSession &s)
{
    QString status = QStringLiteral("WAITING");
    const qint64 age = s.age.elapsed();
    if (!s.forced.isEmpty())
        status = s.forced;
    else if (age >= qint64(_options.qrExpireSeconds) * 1000)
        status = QStringLiteral("EXPIRED");
    else if (_options.qrConfirmAfterMs >= 0 && age >= _options.qrConfirmAfterMs)
        status = QStringLiteral("CONFIRMED");
    else if (_options.qrScanAfterMs >= 0 && age >= _options.qrScanAfterMs)
        status = QStringLiteral("SCANNED");
    // The token is issued once and kept on the session, so later polls return the same token.
    if (status == QLatin1String("CONFIRMED") && s.token.isEmpty()) {
        s.token = issueToken(idOf(_d["me"]));
        std::printf("[dev-backend] 二维码 %s 已确认登录\n", qPrintable(s.id));
    }
    return status;
}

// Forces state onto the matching sessions and returns how many it changed. An empty onlyId matches
// every session, and polledOnly skips sessions never polled. EXPIRED and REJECTED sessions stay as
// they are, and a CONFIRMED one can only be forced to EXPIRED.
int DevBackend::forceQr(const QString &state, const QString &onlyId, bool polledOnly)
{
    int n = 0;
    for (QrSession &s : _qr) {
        if ((!onlyId.isEmpty() && s.id != onlyId) || (polledOnly && !s.polled))
            continue;
        const QString now = qrStatus(s);
        if (now == QLatin1String("EXPIRED") || now == QLatin1String("REJECTED") ||
            (now == QLatin1String("CONFIRMED") && state != QLatin1String("EXPIRED")))
            continue;
        s.forced = state;
        // Re-evaluating at once makes a forced CONFIRMED issue its token now instead of at the
        // next poll.
        qrStatus(s);
        ++n;
    }
    return n;
}

} // namespace qvl::dev
