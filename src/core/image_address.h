// Which addresses a view may load as a picture (avatars, message pictures, gift icons, covers).
#pragma once

#include <QString>

namespace qvl {

class ImageAddress {
public:
    // The trimmed address when it is http or https (any letter case) with a host; else "" (the view shows
    // its placeholder). A local file, a share, a resource, data: or another scheme never loads.
    static QString loadable(const QString &address);
};

} // namespace qvl
