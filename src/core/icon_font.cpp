/*
 * Registers the bundled icon font with the application font database at most once and publishes
 * its family name. The name stays empty when the resource is absent or the data cannot be read.
 */
#include "icon_font.h"

#include "shared/utils/log.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QResource>
#include <QStringList>

namespace qvl {

void IconFont::load()
{
    if (_tried)
        return;
    // Set before any check, so a failed load is not tried again on later calls.
    _tried = true;
    const QResource resource(QString::fromLatin1(kResource));
    if (!resource.isValid()) {
        Log::line(QString::fromUtf8("⚠️ [IconFont] 图标字体不在资源中"));
        return;
    }
    // The module stays loaded for the life of the process: the bytes it holds can back the font.
    const QByteArray data = resource.compressionAlgorithm() == QResource::NoCompression
                                ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                                          qsizetype(resource.size()))
                                : resource.uncompressedData();
    // A negative id means the database rejected the data; the family list is then left empty and
    // the failure is logged below.
    const int id = QFontDatabase::addApplicationFontFromData(data);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        Log::line(QString::fromUtf8("⚠️ [IconFont] 图标字体无法读取"));
        return;
    }
    // familyChanged fires only on success, so a bound view otherwise keeps its empty family.
    _family = families.first();
    emit familyChanged();
}

} // namespace qvl
