#include "features/chat/message_row_display.h"

#include "core/text_bounds.h"

#include <QUrl>

namespace qvl {

QString MessageRowDisplay::imageSource(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return {};
    return trimmed;
}

UserCardView MessageRowDisplay::cardOf(const UserCardData &card)
{
    UserCardView v;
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
