// The contacts tab: six categories of people, remarks, the filter and the selected contact.
#pragma once

#include <QObject>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

#include "features/contacts/presence_update.h"

namespace qvl {

class ContactsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("found or created through the registry")
public:
    explicit ContactsController(QObject *parent = nullptr);

    QCoro::Task<void> load();
    // Applies an online/offline change to the shown list and every cached one.
    void applyPresence(const PresenceUpdate &update);
};

} // namespace qvl
