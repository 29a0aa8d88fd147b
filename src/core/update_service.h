// A placeholder: no update check exists.
#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

namespace qvl {

enum class UpdateStage { idle, checking, downloading, ready, failed };
struct UpdatePackage {};
struct UpdateCheckResult {};

class UpdateService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QCoro::Task<UpdateService *> init() { co_return this; }
};

} // namespace qvl
