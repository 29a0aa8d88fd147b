#include "features/profile/profile_cards.h"

#include <QQmlEngine>

namespace qvl {

ProfileCards &ProfileCards::instance()
{
    static ProfileCards *cards = new ProfileCards; // lives for the process
    return *cards;
}

ProfileCards *ProfileCards::create(QQmlEngine *, QJSEngine *)
{
    ProfileCards *cards = &instance();
    QQmlEngine::setObjectOwnership(cards, QQmlEngine::CppOwnership);
    return cards;
}

void ProfileCards::showProfileDialog(qint64 userId) { emit openRequested(userId); }

} // namespace qvl
