// Small pictures the development backend draws itself, so that avatars and post images need no network.
#pragma once

#include <QByteArray>
#include <QString>

namespace qvl::dev {

// A 96 x 96 symmetric pattern in a colour of its own, as PNG bytes; the same name gives the same picture.
QByteArray avatarPng(const QString &name);
// A 480 x 320 picture of soft bands and circles, as PNG bytes; the same name gives the same picture.
QByteArray picturePng(const QString &name);

} // namespace qvl::dev
