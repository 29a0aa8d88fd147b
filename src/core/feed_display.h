// What the feed views show of a post or a comment: names, times, distance and place, topics, the kind of
// media, the image addresses, the text that may be copied, and the comment list flattened for the detail pane.
#pragma once

#include "shared/models/dynamic_model.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace qvl {

enum class FeedMediaKind { none, image, video };

// One row of the detail pane's comment list: 0 a top-level comment, 1 a reply listed under it.
struct FlatComment {
    DynamicComment comment;
    int depth = 0;
    bool operator==(const FlatComment &) const = default;
};

class FeedDisplay {
public:
    // The trimmed nickName, else the trimmed userName, else "匿名用户" (no user id) or "用户<id>".
    static QString authorName(const DynamicItem &post);
    // The relative time of createTime, the trimmed text when it cannot be read, empty when blank.
    // now defaults to the current clock.
    static QString timeText(const DynamicItem &post, const QDateTime &now = QDateTime());
    // "" for no distance, "<n>m" below 1000 (halves away from zero), "<x.y>km" from 1000 on.
    static QString distanceText(const DynamicItem &post);
    // The trimmed place when the author shows it (showLocation 1).
    static QString locationText(const DynamicItem &post);
    // "#a #b": each named topic after "#", joined by one blank.
    static QString topicsText(const DynamicItem &post);
    // video for a duration or a video file address, none without an address, else image.
    static FeedMediaKind mediaKind(const DynamicItem &post);
    // The trimmed content, but "" for a structured payload ("{" or "[" first).
    static QString copyTextOf(const DynamicItem &post);
    // The comma-separated image addresses that can be loaded (http and https only); none for a video.
    static QStringList imageUrlsOf(const DynamicItem &post);
    // The trimmed cover address when it can be loaded (http or https), else "".
    static QString videoCoverOf(const DynamicItem &post);
    // "匿名用户" for an anonymous comment; else the trimmed nickName, else "用户<id>", else "匿名用户".
    static QString commenterName(const DynamicComment &comment);
    // The server's "time ago" text, else the relative createTime, else the trimmed createTime.
    static QString commentTime(const DynamicComment &comment, const QDateTime &now = QDateTime());
    // Each top-level comment, directly followed by its own replies; deeper replies are not listed.
    static QList<FlatComment> flattenComments(const QList<DynamicComment> &rows);

    // An address images and covers may be loaded from: "http://" or "https://" (as written) and a host.
    static bool _isLoadable(const QString &trimmedAddress);
};

} // namespace qvl
