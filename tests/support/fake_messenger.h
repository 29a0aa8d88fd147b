// An in-process channel messenger standing in for the engine and its plug-ins: a window that remembers
// what was done to it, two displays, a URL opener that records what it was asked to open, and
// connectivity whose state a test sets. Every call is recorded as "channel/method".
#pragma once

#include "qvl_channel.h"

#include <QHash>
#include <QObject>
#include <QRectF>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <map>

namespace qvl::test {

class FakeMessenger : public ChannelMessenger {
public:
    FakeMessenger();
    ~FakeMessenger() override;

    void setMethodHandler(const QString &channel, MethodHandler handler) override;
    void sendEvent(const QString &channel, const QString &event, const QVariant &payload) override;
    void invoke(const QString &channel, const QString &method, const QVariant &arguments, CallDone done) override;
    int addEventListener(const QString &channel, EventListener listener) override;
    void removeEventListener(int id) override;
    bool hasHandler(const QString &channel) const override { return _handlers.contains(channel); }

    // Installs the fakes of the four plug-ins the module uses.
    void installDefaultPlugins();
    // Makes every call to the channel fail (a broken plug-in) or removes it (a missing one).
    void failChannel(const QString &channel) { _failing << channel; }
    void removeChannel(const QString &channel) { _handlers.remove(channel); }

    QStringList calls;                 // "qvl/window_control/show", ...
    QList<QVariant> callArguments;     // in the same order
    QStringList openedUrls;
    bool urlOpenResult = true;

    struct Window {
        QRectF bounds{100, 100, 1280, 720};
        bool maximized = false;
        bool visible = false;
        QString title;
        QSizeF minimum;
        quint32 background = 0;
    } window;
    QList<QRectF> displays{QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1280, 1024)};
    QPoint cursor{400, 300};
    QString connectivity = QStringLiteral("wifi");
    // Runs when the window is asked to show, before it is marked visible.
    std::function<void()> onShow;

    // Window events as the plug-in sends them.
    void windowEvent(const QString &event);
    void setConnectivity(const QString &state);
    int listenerCount(const QString &channel) const;

private:
    QObject _context;
    QHash<QString, MethodHandler> _handlers;
    std::map<int, std::pair<QString, EventListener>> _listeners;
    QStringList _failing;
    int _next = 1;
};

} // namespace qvl::test
