#include "notice_center.h"

#include "shared/services/registry.h"

#include <QJSEngine>

namespace qvl {

NoticeCenter &NoticeCenter::instance()
{
    static NoticeCenter *center = new NoticeCenter; // lives for the process
    return *center;
}

NoticeCenter *NoticeCenter::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

NoticeController &NoticeCenter::controllerRef()
{
    NoticeController *controller = Registry::find<NoticeController>();
    if (!controller) {
        controller = Registry::put<NoticeController>(new NoticeController, true);
        controller->onInit();
    }
    // Handed to QML, which must never take it over.
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    return *controller;
}

} // namespace qvl
