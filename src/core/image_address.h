// Which addresses a view may load as a picture (avatars, message pictures, gift icons, covers).
#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace qvl {

class ImageAddress {
public:
    // The trimmed address when it is http or https (any letter case) with a host; else "" (the view shows
    // its placeholder). A local file, a share, a resource, data: or another scheme never loads.
    static QString loadable(const QString &address);
};

// The same rule for the views' own controls (the avatar applies it to whatever address it is given).
class ImageAddressSupport : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ImageAddress)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString loadable(const QString &address) { return ImageAddress::loadable(address); }
};

} // namespace qvl
