// The texts of the QR sign-in's states, as the sign-in page shows them: the panel over the code (icon, title,
// hint, action) and the status line below it.
#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include "features/auth/qr_login_controller.h"

namespace qvl {

struct QrPanelLook {
    Q_GADGET
    QML_VALUE_TYPE(qrPanelLook)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString hint MEMBER hint)
    Q_PROPERTY(QString action MEMBER action)
public:
    // A name of Theme's icons; empty for a state without a panel.
    QString icon;
    QString title;
    QString hint;
    // The renew button's text; empty: no button.
    QString action;
    bool operator==(const QrPanelLook &) const = default;
};

class QrLoginDisplay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    using Status = QrLoginController::Status;
    static QrPanelLook panelFor(Status status);
    // The line under the code; empty when the state shows none (the renew link shows instead).
    static QString statusLineFor(Status status, const QString &remainText);
    // States in which the code (or its spinner) shows, in which a panel covers the box, and in which a new
    // code can be asked for.
    static bool showsCode(Status status);
    static bool showsPanel(Status status);
    static bool renewable(Status status);

    Q_INVOKABLE qvl::QrPanelLook panel(qvl::QrLoginController::Status status) const { return panelFor(status); }
    Q_INVOKABLE QString statusLine(qvl::QrLoginController::Status status, const QString &remainText) const
    {
        return statusLineFor(status, remainText);
    }
    Q_INVOKABLE bool codeShown(qvl::QrLoginController::Status status) const { return showsCode(status); }
    Q_INVOKABLE bool panelShown(qvl::QrLoginController::Status status) const { return showsPanel(status); }
    Q_INVOKABLE bool canRenew(qvl::QrLoginController::Status status) const { return renewable(status); }
    // Whether the code shows through the scanned panel, dimmed.
    Q_INVOKABLE bool codeDimmed(qvl::QrLoginController::Status status) const { return status == Status::Scanned; }
};

} // namespace qvl
