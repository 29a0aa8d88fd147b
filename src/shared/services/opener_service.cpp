#include "opener_service.h"

#include <QJSEngine>

namespace qvl {

OpenerService &OpenerService::instance()
{
    static OpenerService *opener = new OpenerService; // lives for the process
    return *opener;
}

OpenerService *OpenerService::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

} // namespace qvl
