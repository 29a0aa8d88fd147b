/*
 * Turns a DynamicItem or DynamicComment into the strings and choices the feed views show. Each
 * function depends only on its record, plus a clock for times. mediaKind decides whether
 * imageUrlsOf yields anything, and _isLoadable gates both image and cover addresses. Post and
 * comment times share relativeOrText, which falls back to the raw text when it cannot be parsed.
 */
#include "feed_display.h"

#include "core/time_format.h"

#include <QUrl>
#include <cmath>

namespace qvl {

namespace {
// A blank value gives "". A value parseFlexible can read is shown relative to now. Anything else
// is returned trimmed but otherwise unchanged.
QString relativeOrText(const QString &raw, const QDateTime &now)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return QString();
    if (const auto t = TimeFormat::parseFlexible(text))
        return TimeFormat::relative(*t, now);
    return text;
}
} // namespace

QString FeedDisplay::authorName(const DynamicItem &post)
{
    if (const QString nick = post.nickName.trimmed(); !nick.isEmpty())
        return nick;
    if (const QString user = post.userName.trimmed(); !user.isEmpty())
        return user;
    // userId below 1 covers both 0 and negative ids, neither of which is shown as "用户<id>".
    if (post.userId < 1)
        return QStringLiteral("匿名用户");
    return QStringLiteral("用户") + QString::number(post.userId);
}

QString FeedDisplay::timeText(const DynamicItem &post, const QDateTime &now)
{
    return relativeOrText(post.createTime, now);
}

QString FeedDisplay::distanceText(const DynamicItem &post)
{
    const double d = post.distance;
    // A distance the backend could not compute (NaN, infinite) shows nothing rather than "nanm".
    if (!std::isfinite(d) || d <= 0)
        return QString();
    // The branch is chosen on the raw distance, and the metre form is rounded to a whole number.
    // For example, 350.4 gives "350m", and 1234 gives 1234 / 1000 = 1.234, shown as "1.2km".
    if (d < 1000)
        return QString::number(std::round(d), 'f', 0) + QStringLiteral("m");
    return QString::number(d / 1000.0, 'f', 1) + QStringLiteral("km");
}

QString FeedDisplay::locationText(const DynamicItem &post)
{
    return post.showLocation == 1 ? post.locationText.trimmed() : QString();
}

QString FeedDisplay::topicsText(const DynamicItem &post)
{
    QStringList parts;
    for (const Topic &t : post.topics) {
        // A topic name is optional. An absent or blank name is skipped, so the text never has a
        // lone "#".
        const QString name = t.name.value_or(QString()).trimmed();
        if (!name.isEmpty())
            parts << QLatin1Char('#') + name;
    }
    return parts.join(QLatin1Char(' '));
}

FeedMediaKind FeedDisplay::mediaKind(const DynamicItem &post)
{
    // A duration of 1 or more makes the post a video before the address is looked at, even when
    // there is no address.
    if (post.duration >= 1)
        return FeedMediaKind::video;
    const QString url = post.contentUrl.trimmed().toLower();
    if (url.isEmpty())
        return FeedMediaKind::none;
    // The address is lowercased and searched with contains rather than a suffix test, so
    // "A.MP4?x=1" also counts as a video.
    for (const char *ext : {".mp4", ".mov", ".m3u8", ".avi", ".mkv"})
        if (url.contains(QLatin1String(ext)))
            return FeedMediaKind::video;
    return FeedMediaKind::image;
}

QString FeedDisplay::copyTextOf(const DynamicItem &post)
{
    const QString text = post.content.trimmed();
    // Text that starts with "{" or "[" is taken as a structured payload and is never offered for
    // copying.
    if (text.startsWith(QLatin1Char('{')) || text.startsWith(QLatin1Char('[')))
        return QString();
    return text;
}

bool FeedDisplay::_isLoadable(const QString &address)
{
    if (!address.startsWith(QLatin1String("http://")) && !address.startsWith(QLatin1String("https://")))
        return false;
    const QUrl url(address);
    return url.isValid() && !url.host().isEmpty();
}

QStringList FeedDisplay::imageUrlsOf(const DynamicItem &post)
{
    QStringList urls;
    // A video post gives no image addresses, whatever its contentUrl holds.
    if (post.contentUrl.trimmed().isEmpty() || mediaKind(post) == FeedMediaKind::video)
        return urls;
    for (const QString &part : post.contentUrl.split(QLatin1Char(','))) {
        const QString url = part.trimmed();
        if (_isLoadable(url))
            urls << url;
    }
    return urls;
}

QString FeedDisplay::videoCoverOf(const DynamicItem &post)
{
    const QString cover = post.coverUrl.trimmed();
    return _isLoadable(cover) ? cover : QString();
}

QString FeedDisplay::commenterName(const DynamicComment &comment)
{
    // The anonymous flag wins over any nickname or id the comment carries.
    if (comment.anonymous)
        return QStringLiteral("匿名用户");
    if (const QString nick = comment.nickName.trimmed(); !nick.isEmpty())
        return nick;
    if (comment.userId > 0)
        return QStringLiteral("用户") + QString::number(comment.userId);
    return QStringLiteral("匿名用户");
}

QString FeedDisplay::commentTime(const DynamicComment &comment, const QDateTime &now)
{
    // The server's "time ago" text, when it is not blank, takes precedence over createTime.
    if (const QString ago = comment.timeAgo.trimmed(); !ago.isEmpty())
        return ago;
    return relativeOrText(comment.createTime, now);
}

QList<FlatComment> FeedDisplay::flattenComments(const QList<DynamicComment> &rows)
{
    QList<FlatComment> flat;
    // Only each top-level comment's direct children are visited; a reply's own children never
    // reach the list.
    for (const DynamicComment &top : rows) {
        flat.append({top, 0});
        for (const DynamicComment &reply : top.children)
            flat.append({reply, 1});
    }
    return flat;
}

} // namespace qvl
