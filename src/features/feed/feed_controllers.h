// What the feed page and the publish dialog ask for their controllers: the registered one, else a new
// one registered now on the current route (the shell's), so it goes with the route at sign-out.
#pragma once

#include "features/feed/feed_controller.h"
#include "features/feed/publish_controller.h"

#include <QObject>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

class QQmlEngine;
class QJSEngine;

namespace qvl {

class FeedControllers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static FeedControllers *create(QQmlEngine *, QJSEngine *);
    Q_INVOKABLE qvl::FeedController *feed();
    Q_INVOKABLE qvl::PublishController *publish();

    // Shows the post in the detail pane of the feed (created and registered when missing), then asks the
    // shell for the feed tab.
    static QCoro::Task<void> openInFeedTab(DynamicItem post);

    static constexpr int kFeedTab = 0;

private:
    explicit FeedControllers(QObject *parent = nullptr) : QObject(parent) {}
};

} // namespace qvl
