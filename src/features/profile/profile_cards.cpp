#include "features/profile/profile_cards.h"

#include "features/profile/profile_controller.h"
#include "features/profile/profile_display.h"
#include "shared/services/registry.h"

#include <QQmlEngine>
#include <QTextBoundaryFinder>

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

void ProfileCards::showProfileDialog(qint64 userId)
{
    // One controller serves every card; it belongs to the route current at the first card.
    controller()->open(userId); // the card shows its spinner meanwhile
    emit openRequested(userId);
}

void ProfileCards::showProfileDialogByKey(const QString &userKey)
{
    if (const qint64 userId = IdKey::idOf(userKey); userId > 0)
        showProfileDialog(userId);
}

ProfileController *ProfileCards::controller()
{
    ProfileController *profile = Registry::findOrPut<ProfileController>();
    QQmlEngine::setObjectOwnership(profile, QQmlEngine::CppOwnership);
    return profile;
}

QStringList ProfileCards::reportReasons()
{
    return {QStringLiteral("色情低俗"), QStringLiteral("辱骂骚扰"), QStringLiteral("虚假诈骗"),
            QStringLiteral("广告营销"), QStringLiteral("侵犯隐私"), QStringLiteral("其他")};
}

QString ProfileCards::reportReason(const QString &chosen, const QString &freeText)
{
    return chosen == QStringLiteral("其他") ? freeText.trimmed() : chosen;
}

bool ProfileCards::isValidReportReason(const QString &reason) { return ProfileDisplay::isValidReportReason(reason); }

int ProfileCards::symbolCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

QString ProfileCards::limitSymbols(const QString &text, int max)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    qsizetype end = 0;
    while (n < max) {
        const qsizetype next = finder.toNextBoundary();
        if (next <= 0)
            break;
        end = next;
        ++n;
    }
    return n < max ? text : text.left(end);
}

} // namespace qvl
