// The icon font of the views, registered with the font database straight from the module's resources.
#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace qvl {

// The font is stored uncompressed in the module: the font database reads it where it lies instead of
// holding a copy of its own (FontLoader and QFontDatabase::addApplicationFont keep one copy of a
// resource font for the database and read a second one for the face).
class IconFont : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Empty until load() has registered the font (and when it cannot be read).
    Q_PROPERTY(QString family READ family NOTIFY familyChanged)
public:
    static constexpr const char *kResource = ":/qt/qml/Quorvel/assets/fonts/MaterialIcons-Regular.ttf";

    explicit IconFont(QObject *parent = nullptr) : QObject(parent) {}

    QString family() const { return _family; }
    // Registers the font once; the family changes when it is registered.
    Q_INVOKABLE void load();

signals:
    void familyChanged();

private:
    QString _family;
    bool _tried = false;
};

} // namespace qvl
