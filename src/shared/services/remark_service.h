// The service that would keep the user's remarks for other users. None is registered, so to() fails; the
// account client fetches the remarks after the user's info and drops them on that failure.
#pragma once

#include "shared/services/registry.h"

#include <QMap>
#include <QObject>
#include <QString>

namespace qvl {

class RemarkService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static RemarkService &to();
    void setRemarks(const QMap<qint64, QString> &remarks) { _remarks = remarks; }

private:
    QMap<qint64, QString> _remarks;
};

} // namespace qvl
