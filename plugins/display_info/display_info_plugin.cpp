/*
 * Registers the display-info channel, whose handler answers three methods from QGuiApplication's
 * screens and the cursor position; describe turns each screen into a map of name, full and
 * available geometry, and device pixel ratio.
 */
#include "display_info_plugin.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {
// bounds is the full geometry and visible the available part, which leaves out areas such as docks
// or panels; scaleFactor is the device pixel ratio, e.g. 2.0 on a doubled screen.
QVariantMap describe(QScreen *s)
{
    QVariantMap m;
    m.insert(QStringLiteral("name"), s->name());
    m.insert(QStringLiteral("bounds"), qvl::rectToMap(s->geometry()));
    m.insert(QStringLiteral("visible"), qvl::rectToMap(s->availableGeometry()));
    m.insert(QStringLiteral("scaleFactor"), s->devicePixelRatio());
    return m;
}
} // namespace

void DisplayInfoPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar)
{
    auto *messenger = qvl::messengerOf(registrar);
    if (!messenger)
        return;
    messenger->setMethodHandler(QStringLiteral("qvl/display_info"),
                                [](const QString &method, const QVariant &, qvl::ChannelResult result) {
        if (method == QLatin1String("getAllDisplays")) {
            QVariantList list;
            // Screens come in QGuiApplication's order; with no screens the answer is an empty
            // list.
            for (QScreen *s : QGuiApplication::screens())
                list.append(describe(s));
            result.success(list);
        } else if (method == QLatin1String("getPrimaryDisplay")) {
            // primaryScreen can be null when no screen exists, which is answered with no_display.
            QScreen *s = QGuiApplication::primaryScreen();
            if (s)
                result.success(describe(s));
            else
                result.error(QStringLiteral("no_display"), QStringLiteral("no display"));
        } else if (method == QLatin1String("getCursorScreenPoint")) {
            // Global cursor position in the same coordinate space as the bounds above.
            const QPoint p = QCursor::pos();
            result.success(QVariantMap{{QStringLiteral("x"), p.x()}, {QStringLiteral("y"), p.y()}});
        } else {
            result.error(QString::fromLatin1(qvl::kNotImplemented), method);
        }
    });
}
