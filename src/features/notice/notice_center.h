// How the notices page finds its controller: the one registered at start-up, else a new one registered now
// (permanent, as at start-up).
#pragma once

#include "features/notice/notice_controller.h"

#include <QObject>
#include <qqmlintegration.h>

class QQmlEngine;
class QJSEngine;

namespace qvl {

class NoticeCenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static NoticeCenter &instance();
    static NoticeCenter *create(QQmlEngine *, QJSEngine *);

    // The registered controller, registering and initialising one when there is none.
    static NoticeController &controllerRef();
    Q_INVOKABLE qvl::NoticeController *controller() { return &controllerRef(); }

private:
    using QObject::QObject;
};

} // namespace qvl
