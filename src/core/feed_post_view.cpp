/*
 * Builds the records the post card, detail pane and comment rows bind to, once per post and once
 * per flattened comment. Texts come from FeedDisplay, media from FeedMediaView, and lengths are
 * bounded through TextBounds. The views then read fields without further computation.
 */
#include "feed_post_view.h"

#include "core/text_bounds.h"

namespace qvl {

namespace {
// Maps the media form to the Form numbers the view compares against. The trailing return is
// reached only for a value outside the enum.
int formNumber(FeedMediaForm form)
{
    switch (form) {
    case FeedMediaForm::none:
        return FeedPostView::FormNone;
    case FeedMediaForm::video:
        return FeedPostView::FormVideo;
    case FeedMediaForm::single:
        return FeedPostView::FormSingle;
    case FeedMediaForm::grid:
        return FeedPostView::FormGrid;
    case FeedMediaForm::invalid:
        return FeedPostView::FormInvalid;
    }
    return FeedPostView::FormNone;
}

// An avatar is kept only for a non-anonymous record with a loadable address; otherwise "" makes
// the view show the person icon.
QString shownAvatar(const QString &address, bool anonymous)
{
    const QString a = address.trimmed();
    return !anonymous && FeedDisplay::_isLoadable(a) ? a : QString();
}
} // namespace

FeedPostView FeedPostView::of(const DynamicItem &post, const QDateTime &now)
{
    FeedPostView v;
    v.id = post.id;
    v.userId = post.userId;
    // The record's anonymous flag is an integer, and only 1 counts.
    v.anonymous = post.anonymous == 1;
    v.avatar = shownAvatar(post.userAvatar, v.anonymous);
    // The texts the card lays out are bounded (TextBounds); the content is bounded by its link-text view,
    // whose 复制 gives the whole of it.
    v.name = v.anonymous ? QStringLiteral("匿名用户") : TextBounds::line(FeedDisplay::authorName(post));
    // The author link needs both a non-anonymous post and a user id of at least 1, matching
    // authorName's "匿名用户" case for ids below 1.
    v.hasAuthor = !v.anonymous && post.userId >= 1;
    v.isAi = post.isAi == 1;
    v.isSelf = post.isSelf;
    v.timeText = FeedDisplay::timeText(post, now);
    // Blank content becomes "", but non-blank content is kept untrimmed.
    v.content = post.content.trimmed().isEmpty() ? QString() : post.content;
    v.copyText = FeedDisplay::copyTextOf(post);
    const FeedMediaLayout layout = FeedMediaView::layoutOf(post);
    v.mediaForm = formNumber(layout.form);
    v.images = layout.images;
    v.cover = layout.cover;
    // Only the video form carries an address; images and no media leave it "".
    if (layout.form == FeedMediaForm::video)
        v.videoAddress = FeedMediaView::videoAddress(post);
    v.topicsText = TextBounds::block(FeedDisplay::topicsText(post));
    const QString place = TextBounds::line(FeedDisplay::locationText(post));
    const QString distance = FeedDisplay::distanceText(post);
    // Only non-empty parts are joined. For example, "上海" and "1.2km" give "上海 · 1.2km", and a
    // distance alone gives "1.2km" with no separator.
    QStringList parts;
    if (!place.isEmpty())
        parts << place;
    if (!distance.isEmpty())
        parts << distance;
    v.placeText = parts.join(QStringLiteral(" · "));
    v.detailPlace = place;
    // Uses the bounded name, so the title can be no longer than the card's name line.
    v.detailTitle = v.anonymous ? QStringLiteral("匿名动态") : v.name + QStringLiteral(" 的动态");
    v.commentCountText = QString::number(post.commentCount) + QStringLiteral(" 条评论");
    v.likeCount = post.likeCount;
    v.commentCount = post.commentCount;
    v.isLike = post.isLike;
    v.isCollect = post.isCollect;
    return v;
}

FeedCommentView FeedCommentView::of(const FlatComment &row, const QDateTime &now)
{
    const DynamicComment &c = row.comment;
    FeedCommentView v;
    v.id = c.id;
    v.depth = row.depth;
    // For example, a reply at depth 1 is indented 28.
    v.indent = kIndentPerLevel * row.depth;
    v.avatar = shownAvatar(c.userAvatar, c.anonymous);
    v.nameLine = TextBounds::line(FeedDisplay::commenterName(c));
    // The answered nickname is optional; one that is present but empty adds nothing.
    if (c.replyToNickName && !c.replyToNickName->isEmpty())
        v.nameLine += QStringLiteral(" 回复 ") + TextBounds::line(*c.replyToNickName);
    v.timeText = FeedDisplay::commentTime(c, now);
    // Only userStatus 1 marks the commenter as deregistered.
    v.deregistered = c.userStatus == 1;
    v.content = c.content;
    v.likeCount = c.likeCount;
    v.isLike = c.isLike;
    return v;
}

} // namespace qvl
