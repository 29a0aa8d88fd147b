/*
 * Turns a recommended-user card's raw fields into display values, and sends its avatar through the
 * same image-source check as other images.
 */
#include "features/chat/message_row_display.h"

#include "core/image_address.h"
#include "core/text_bounds.h"

#include <QUrl>

namespace qvl {

QString MessageRowDisplay::imageSource(const QString &address) { return ImageAddress::loadable(address); }

UserCardView MessageRowDisplay::cardOf(const UserCardData &card)
{
    UserCardView v;
    // An empty nickname falls back to the id, so user 7 shows as "用户7". A set nickname goes
    // through TextBounds::line.
    v.name = card.nickname.isEmpty() ? QStringLiteral("用户") + QString::number(card.userId) : TextBounds::line(card.nickname);
    const QString sex = card.sex.value_or(QString());
    if (sex == QLatin1String("1")) {
        v.genderSymbol = QStringLiteral("♂");
    } else if (sex == QLatin1String("2")) {
        v.genderSymbol = QStringLiteral("♀");
        v.female = true;
    }
    v.slogan = TextBounds::block(card.slogan.value_or(QString()).trimmed());
    v.avatar = imageSource(card.avatar);
    return v;
}

} // namespace qvl
