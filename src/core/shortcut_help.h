// The help list of the shortcuts, as QML reads it.
#pragma once

#include "desktop_shortcuts.h"

#include <QObject>
#include <QVariantList>
#include <qqmlintegration.h>

namespace qvl {

class ShortcutHelp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QVariantList rows(const QStringList &labels) const
    {
        QVariantList out;
        for (const ShortcutHint &h : DesktopShortcuts::help(labels))
            out.append(QVariant::fromValue(h));
        return out;
    }
};

} // namespace qvl
