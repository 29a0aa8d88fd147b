/*
 * Decides from a message's type, status, id prefix and sender which menu actions apply. copyTextOf
 * is built on MessageSearch's plain-text extraction.
 */
#include "message_actions.h"

#include "message_search.h"

namespace qvl {

bool MessageActions::isSystem(const ImMessage &m)
{
    // The type is compared in any case, and status 4 counts as system whatever the type.
    return m.type.toUpper() == QLatin1String("SYSTEM") || m.status == 4;
}

bool MessageActions::isPending(const ImMessage &m) { return m.id.startsWith(QLatin1String("temp_")); }

bool MessageActions::isLocal(const ImMessage &m)
{
    return m.id.startsWith(QLatin1String("temp_")) || m.id.startsWith(QLatin1String("tip_")) ||
           m.id.startsWith(QLatin1String("gift_"));
}

bool MessageActions::canRecall(const ImMessage &m, qint64 currentUserId)
{
    // A user id of zero or less never recalls anything.
    if (currentUserId <= 0 || m.senderId != currentUserId)
        return false;
    if (isSystem(m))
        return false;
    return !m.id.isEmpty() && !isLocal(m);
}

QString MessageActions::copyTextOf(const ImMessage &m)
{
    const QString type = m.type.toUpper();
    // An empty type counts as text.
    if (!type.isEmpty() && type != QLatin1String("TEXT"))
        return QString();
    const QString text = MessageSearch::extractPlainText(m.content).trimmed();
    // The placeholder that the extraction returns for media content is never copied.
    if (text == QStringLiteral("[媒体内容]"))
        return QString();
    return text;
}

bool MessageActions::canCopy(const ImMessage &m) { return !copyTextOf(m).isEmpty(); }

} // namespace qvl
