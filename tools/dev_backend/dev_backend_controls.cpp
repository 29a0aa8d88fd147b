/*
 * Registers the /__dev routes that let scripts drive the backend over HTTP instead of the console.
 * They cover QR state changes, raw pushes, console commands, a state summary, generated images and
 * uploaded files. Image bytes are generated on first request and cached in _images by key, and
 * files are served from _files as filled by the upload routes.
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

// ---------------------------------------------------------------- development controls

void DevBackend::addDevRoutes()
{
    // Builds one handler per forced state. The optional qrId query limits the change to one
    // session.
    auto control = [this](const QString &state) {
        return [this, state](Call &c) {
            // Only CONFIRMED is restricted to polled sessions; the other states apply to unpolled
            // sessions as well.
            const int n = forceQr(state, c.q(QStringLiteral("qrId")).trimmed(), state == QLatin1String("CONFIRMED"));
            return appOk(Json::object({{"changed", n}}));
        };
    };
    // Confirming touches only sessions the client has polled, so a caller can repeat it until it is seen.
    on("POST", QStringLiteral("/__dev/qr/confirm"), false, control(QStringLiteral("CONFIRMED")));
    on("POST", QStringLiteral("/__dev/qr/scan"), false, control(QStringLiteral("SCANNED")));
    on("POST", QStringLiteral("/__dev/qr/reject"), false, control(QStringLiteral("REJECTED")));
    on("POST", QStringLiteral("/__dev/qr/expire"), false, control(QStringLiteral("EXPIRED")));
    on("POST", QStringLiteral("/__dev/push"), false, [this](Call &c) {
        if (!c.body.is_object())
            return failure(400, QStringLiteral("body must be a JSON object"));
        pushToUser(c.body);
        return appOk(Json::object({{"connections", _authenticated.size()}}));
    });
    on("POST", QStringLiteral("/__dev/command"), false, [this](Call &c) {
        // The raw request body, not parsed JSON, is the command line, so a script posts the same
        // text it would type at the console.
        return appOk(Json::object({{"output", command(QString::fromUtf8(c.r.body).trimmed()).toStdString()}}));
    });
    on("GET", QStringLiteral("/__dev/state"), false, [this](Call &) {
        // Counts sessions marked polled, which shows whether the client has started asking about
        // its QR code.
        int polled = 0;
        for (const QrSession &s : std::as_const(_qr))
            polled += s.polled ? 1 : 0;
        return appOk(Json::object({{"qrSessions", _qr.size()}, {"qrPolled", polled},
                                   {"realtimeAuthenticated", _authenticated.size()}}));
    });
    on("GET", QStringLiteral("/__dev/avatar/*"), false, [this](Call &c) {
        const QString key = QStringLiteral("avatar/") + c.params.value(0);
        // Avatars are generated from the path's last part and cached without the size check the
        // image route applies.
        if (!_images.contains(key))
            _images.insert(key, avatarPng(c.params.value(0)));
        return FakeReply::raw(_images.value(key), "image/png");
    });
    on("GET", QStringLiteral("/__dev/image/*"), false, [this](Call &c) {
        const QString key = QStringLiteral("image/") + c.params.value(0);
        if (!_images.contains(key)) {
            // Once the cache holds more than 500 entries it is emptied entirely, avatars included;
            // later requests regenerate what they need.
            if (_images.size() > 500)
                _images.clear();
            _images.insert(key, picturePng(c.params.value(0)));
        }
        return FakeReply::raw(_images.value(key), "image/png");
    });
    on("GET", QStringLiteral("/__dev/files/*"), false, [this](Call &c) {
        const QString name = c.params.value(0);
        // An unknown name gets a plain-text 404, and a known one is served with a type guessed
        // from its name by mimeOf.
        if (!_files.contains(name))
            return FakeReply::raw("not found", "text/plain", 404);
        return FakeReply::raw(_files.value(name), mimeOf(name).toUtf8());
    });
}

} // namespace qvl::dev
