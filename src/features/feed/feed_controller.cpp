/*
 * Drives the feed screen: four tabs of paged posts, the selected post's detail and comments,
 * likes, collects, comments and deletion. The post list model pulls pages through fetchPage, which
 * reads the current tab. Each loaded page stores the whole list for its tab, so switching back
 * restores the rows without a request. Likes and collects change the shown post first and roll
 * back on failure, guarded by per-post pending sets that open() also respects. A session change
 * bumps _generation, clears the caches and reloads, and the coroutines check a QPointer after
 * awaiting before they touch the controller.
 */
#include "features/feed/feed_controller.h"

#include "core/session_bootstrap.h"
#include "features/feed/feed_optimistic.h"
#include "shared/api/dynamic_api.h"
#include "shared/services/toast.h"
#include "shared/utils/log.h"

#include <QPointer>
#include <algorithm>

namespace qvl {

namespace {
// A full page. On a later page, fewer rows than this ends paging, and the same size counts how
// many pages a cached list fills.
constexpr int kPageSize = 10;
const QString kTag = QStringLiteral("⚠️ [FeedController] ");
} // namespace

QString FeedController::labelOf(Tab tab)
{
    switch (tab) {
    case Recommend:
        return QStringLiteral("推荐");
    case Following:
        return QStringLiteral("关注");
    case Nearby:
        return QStringLiteral("同城");
    case Latest:
        return QStringLiteral("最新");
    }
    return {};
}

// The number each tab sends with the list request. The order differs from the Tab enum's, so
// Following maps to 3 and Latest to 0.
int FeedController::requestTypeOf(Tab tab)
{
    switch (tab) {
    case Recommend:
        return 1;
    case Following:
        return 3;
    case Nearby:
        return 2;
    case Latest:
        return 0;
    }
    return 0;
}

FeedController::FeedController(QObject *parent) : QObject(parent)
{
    _items = new PostListModel(this);
    _comments = new FeedCommentListModel(this);
    // The model asks for every page through this fetcher, so a page's content depends on the tab
    // that is current when the fetch starts.
    _items->setPageFetcher([this](int page) { return fetchPage(page); });
    connect(_items, &ListModelBase::countChanged, this, &FeedController::postsChanged);
    connect(_comments, &ListModelBase::countChanged, this, &FeedController::commentsChanged);
    connect(_items, &ListModelBase::loadingChanged, this, &FeedController::loadingChanged);
    // One model signal serves both properties, so each one notifies on any load, whether first
    // page or later.
    connect(_items, &ListModelBase::loadingChanged, this, &FeedController::loadingMoreChanged);
    connect(_items, &ListModelBase::hasMoreChanged, this, &FeedController::hasMoreChanged);
    connect(_items, &ListModelBase::errorChanged, this, &FeedController::errorChanged);
    // Each loaded page saves the whole list under the current tab, so the cache follows what the
    // tab shows.
    connect(_items, &ListModelBase::pageLoaded, this, &FeedController::storeCache);
    // The start hook: follow the session and load the first page of the shown list at once.
    _sessionWorker = connect(&SessionEvents::instance(), &SessionEvents::generationChanged, this,
                             &FeedController::onGenerationChanged);
    // The first page is asked for from the constructor; its task is not awaited.
    load();
}

FeedController::~FeedController() { disconnect(_sessionWorker); }

QStringList FeedController::tabLabels() const
{
    return {labelOf(Recommend), labelOf(Following), labelOf(Nearby), labelOf(Latest)};
}

void FeedController::onGenerationChanged()
{
    // Bumped first, so an open() still awaiting its detail sees the new generation and drops its
    // answer.
    ++_generation;
    _tabCache.clear();
    _items->resetPages(); // a page of the former session still on its way is dropped
    _comments->resetRows({});
    // Clearing the selection also clears any comment error, through setSelected.
    setSelected(std::nullopt);
    load();
}

QCoro::Task<void> FeedController::load()
{
    QPointer<PostListModel> items(_items);
    // Awaiting load() returns only once the model's fetch settles; the QPointer keeps the wait
    // from starting on a model that is gone.
    _items->reload();
    if (items)
        co_await items->untilSettled();
}

void FeedController::loadMore() { _items->fetchMore({}); }

QCoro::Task<PostListModel::Page> FeedController::fetchPage(int page)
{
    // The tab is read before the await, so the request matches the tab that was current when the
    // page was asked for.
    const Tab asked = _tab;
    QPointer<FeedController> self(this);
    try {
        // The failing form: a failure says why, and one on the way to the server heals on the return.
        const DynamicListResponse answer = co_await DynamicApi::require(DynamicApi::dynamicList(page, requestTypeOf(asked)));
        // Only first pages report to _listHeal; a later page's failure is only logged.
        if (self && page == 1)
            _listHeal.succeeded();
        // Example: a first page of 10 rows with total 25 gives more; 10 rows with total 10 gives
        // none. A later page of 10 gives more, and 7 gives none. Only the first page uses the
        // total.
        const bool more = page == 1 ? answer.rows.size() >= kPageSize && answer.rows.size() < answer.total
                                    : answer.rows.size() >= kPageSize;
        co_return PostListModel::Page::of(answer.rows, more);
    } catch (const std::exception &e) {
        if (page > 1) {
            Log::line(kTag + QStringLiteral("loadMore: ") + QString::fromUtf8(e.what()));
            co_return PostListModel::Page::failure(); // the next ask tries the same page again
        }
        if (self)
            _listHeal.failed(e);
        const QString text = DynamicApi::listFailureText(e, QStringLiteral("加载动态失败："));
        Log::line(kTag + text);
        co_return PostListModel::Page::failure(text);
    }
}

void FeedController::switchTab(int value)
{
    // Out-of-range values are ignored, and so is the current tab, so choosing it again causes no
    // reload.
    if (value < Recommend || value > Latest)
        return;
    const Tab next = Tab(value);
    if (next == _tab)
        return;
    _tab = next;
    emit tabChanged();
    setSelected(std::nullopt);
    _comments->resetRows({});
    setReplyTo(std::nullopt);
    // value() yields an empty list for a tab never loaded, and an empty cached list is treated the
    // same way: the tab reloads.
    const QList<DynamicItem> cached = _tabCache.value(next);
    if (!cached.isEmpty()) {
        // Paging goes on after the pages the cached rows fill; the last load's error stays.
        const int held = std::clamp(int((cached.size() + kPageSize - 1) / kPageSize), 1, 9999);
        _items->restorePages(cached, held, cached.size() > 9);
        return;
    }
    // The other list's first page still on its way is dropped; this one is asked for once it is in.
    _items->resetPages();
    load();
}

QCoro::Task<void> FeedController::toggleLike(DynamicItem post) { return runToggle(std::move(post), false); }
QCoro::Task<void> FeedController::toggleCollect(DynamicItem post) { return runToggle(std::move(post), true); }

QCoro::Task<void> FeedController::runToggle(DynamicItem post, bool collect)
{
    // Likes and collects are tracked apart. A like and a collect on the same post may run at once,
    // but a second like while one is pending is dropped.
    QSet<qint64> &pending = collect ? _pendingCollect : _pendingLike;
    if (pending.contains(post.id))
        co_return;
    QPointer<FeedController> self(this);
    const qint64 id = post.id;
    pending.insert(id);
    // The toggle carries the shown copy, the rollback copy, whether it turns on, and the failure
    // text. The shown copy replaces the post before any request goes out.
    const FeedToggle t = collect ? FeedOptimistic::collect(post) : FeedOptimistic::like(post);
    replacePost(t.shown);
    bool ok = false;
    try {
        // One named task per branch: a task made inside a conditional expression is not awaited safely.
        if (collect && t.turnsOn) {
            auto task = DynamicApi::collectDynamic(id);
            ok = co_await task;
        } else if (collect) {
            auto task = DynamicApi::uncollectDynamic(id);
            ok = co_await task;
        } else if (t.turnsOn) {
            auto task = DynamicApi::likeDynamic(id);
            ok = co_await task;
        } else {
            auto task = DynamicApi::cancelLikeDynamic(id);
            ok = co_await task;
        }
    } catch (const std::exception &e) {
        ok = false;
        Log::line(kTag + QString::fromUtf8(e.what()));
    }
    // After destruction nothing is rolled back and no pending mark is lifted.
    if (!self)
        co_return;
    // The rollback goes through replacePost, so the list, the tab cache and the selection all
    // revert; the pending mark is lifted only after it.
    if (!ok) {
        replacePost(t.rollback);
        Toast::error(t.failureText);
    }
    (collect ? _pendingCollect : _pendingLike).remove(id);
}

void FeedController::replacePost(const DynamicItem &post)
{
    // The shown list, the current tab's cache and the selected copy are each updated, so the
    // detail pane and a later tab switch agree with the list; other tabs' caches are left alone.
    _items->updateRow(post.id, post);
    auto it = _tabCache.find(_tab);
    if (it != _tabCache.end()) {
        for (DynamicItem &p : *it)
            if (p.id == post.id)
                p = post;
    }
    if (_selected && _selected->id == post.id)
        setSelected(post);
}

std::optional<DynamicItem> FeedController::postById(qint64 id) const
{
    // The list's copy wins. The selected post is a fallback for a post opened but not in the
    // current list.
    if (const DynamicItem *p = _items->find(id))
        return *p;
    if (_selected && _selected->id == id)
        return _selected;
    return std::nullopt;
}

QCoro::Task<void> FeedController::open(DynamicItem post)
{
    QPointer<FeedController> self(this);
    // The passed copy shows at once; the detail request then refreshes it.
    setSelected(post);
    setReplyTo(std::nullopt);
    setCommentInput(QString());
    // Captured so that a detail answer arriving after a session change is dropped.
    const int generation = _generation;
    std::optional<DynamicItem> fresh;
    try {
        fresh = co_await DynamicApi::getDynamicDetail(post.id);
    } catch (const std::exception &) {
        fresh.reset(); // a failed refresh keeps the first copy
    }
    if (!self || !fresh || _generation != generation)
        co_return;
    // The refresh answers for the post asked about, whatever id the answer carries.
    if (fresh->id != post.id)
        co_return;
    // A like or collect still under way was sent after this copy was read: its shown state stays.
    if (const std::optional<DynamicItem> shown = postById(post.id)) {
        // Example: a like is pending and the shown copy has isLike true and likeCount 6, while the
        // server copy says false and 5. The fresh copy takes true and 6.
        if (_pendingLike.contains(post.id)) {
            fresh->isLike = shown->isLike;
            fresh->likeCount = shown->likeCount;
        }
        if (_pendingCollect.contains(post.id))
            fresh->isCollect = shown->isCollect;
    }
    replacePost(*fresh);
}

QCoro::Task<void> FeedController::loadComments()
{
    // With nothing selected there is no request and no loading flag.
    if (!_selected)
        co_return;
    QPointer<FeedController> self(this);
    // The id asked for is kept, because the selection may change before the answer arrives.
    const qint64 id = _selected->id;
    setCommentsLoading(true);
    setCommentsError(QString());
    QString failure;
    try {
        const DynamicCommentListResponse answer = co_await DynamicApi::getComments(id);
        if (!self)
            co_return;
        if (!_selected || _selected->id != id) {
            // Another post's answer: its own load follows.
        } else if (answer.error.isEmpty()) {
            // The same post's comments again (a sent comment, a new copy of the post): the rows it had stay,
            // and so does the place the pane is scrolled to.
            if (_commentsOf == id)
                _comments->replaceRows(FeedDisplay::flattenComments(answer.rows));
            else
                _comments->resetRows(FeedDisplay::flattenComments(answer.rows));
            // _commentsOf records whose rows the model holds. It decides between replace and
            // reset, and whether a failure clears the rows.
            _commentsOf = id;
            _commentsHeal.succeeded();
        } else {
            failure = answer.error;
            _commentsHeal.failed(answer.networkFault);
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // A thrown failure is logged but not reported to _commentsHeal, unlike an error carried in
        // the answer.
        failure = QString::fromUtf8(e.what());
        Log::line(kTag + QStringLiteral("loadComments: ") + failure);
    }
    if (!failure.isEmpty() && _selected && _selected->id == id) {
        // A failure is not an empty list: this post's rows shown before stay, another post's go, and
        // without rows the pane says what failed, with a retry.
        if (_commentsOf != id)
            _comments->resetRows({});
        setCommentsError(QStringLiteral("加载评论失败：") + failure);
    }
    // Reached on every path unless the controller is gone, so the loading flag clears even when
    // the answer was for another post.
    setCommentsLoading(false);
}

QCoro::Task<void> FeedController::submitComment()
{
    // Blank or whitespace-only input is not sent, and a second submit while one is sending is
    // ignored.
    const QString text = _commentInput.trimmed();
    if (!_selected || text.isEmpty() || _sending)
        co_return;
    QPointer<FeedController> self(this);
    // A copy of the post, so a selection change during the request still bumps the count of the
    // post that was commented on.
    const DynamicItem post = *_selected;
    setSending(true);
    std::optional<qint64> parentId, rootId;
    if (_replyTo) {
        parentId = _replyTo->id;
        // A reply's root is the replied comment's root when that root is positive, else the
        // replied comment itself. Replying to top-level comment 12 gives parent 12 and root 12;
        // replying to reply 30 under root 12 gives parent 30 and root 12.
        rootId = _replyTo->rootId && *_replyTo->rootId > 0 ? *_replyTo->rootId : _replyTo->id;
    }
    try {
        const bool ok = co_await DynamicApi::addComment(text, post.id, parentId, rootId);
        if (!self)
            co_return;
        if (!ok) {
            Toast::error(QStringLiteral("评论失败，请稍后重试"));
        } else {
            setCommentInput(QString());
            setReplyTo(std::nullopt);
            // The ids shown before the reload let the new comment be found after it, without
            // assuming any order of the returned comments.
            QSet<qint64> shown;
            for (int row = 0; row < _comments->count(); ++row)
                shown.insert(_comments->at(row).comment.id);
            // loadComments reloads the post selected now, which may no longer be the post
            // commented on.
            co_await loadComments();
            if (!self)
                co_return;
            // The pane shows the comment just sent: the first row that was not there before.
            for (int row = 0; row < _comments->count(); ++row)
                if (!shown.contains(_comments->at(row).comment.id)) {
                    emit commentAdded(row);
                    break;
                }
            // The count is bumped on the freshest copy: the list's or the selected one, else the
            // copy taken before sending.
            replacePost(FeedOptimistic::bumpCommentCount(postById(post.id).value_or(post)));
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Toast::error(QStringLiteral("评论失败：") + QString::fromUtf8(e.what()));
    }
    setSending(false);
}

QCoro::Task<void> FeedController::deleteDynamic(DynamicItem post)
{
    // Only the user's own posts can be deleted; any other post returns without a request.
    if (!post.isSelf)
        co_return;
    QPointer<FeedController> self(this);
    bool ok = false;
    try {
        ok = co_await DynamicApi::deleteDynamic(post.id);
    } catch (const std::exception &) {
        ok = false;
    }
    if (!self)
        co_return;
    if (!ok) {
        Toast::error(QStringLiteral("删除失败"));
        co_return;
    }
    // The row leaves the list, and the current tab's cache is then rewritten from the list.
    _items->removeRow(post.id);
    storeCache();
    if (_selected && _selected->id == post.id) {
        setSelected(std::nullopt);
        _comments->resetRows({});
    }
    Toast::success(QStringLiteral("已删除"));
}

void FeedController::setReplyTo(std::optional<DynamicComment> comment)
{
    _replyTo = std::move(comment);
    // Emits even when unchanged, unlike the other setters.
    emit replyToChanged();
}

QString FeedController::replyToName() const { return _replyTo ? FeedDisplay::commenterName(*_replyTo) : QString(); }

void FeedController::like(qint64 postId)
{
    if (auto p = postById(postId))
        toggleLike(*p);
}

void FeedController::collect(qint64 postId)
{
    if (auto p = postById(postId))
        toggleCollect(*p);
}

void FeedController::openPost(qint64 postId)
{
    if (auto p = postById(postId))
        open(*p);
}

void FeedController::remove(qint64 postId)
{
    if (auto p = postById(postId))
        deleteDynamic(*p);
}

void FeedController::replyToComment(qint64 commentId)
{
    // A non-positive id clears the reply target; an id not among the loaded comments leaves the
    // target as it was.
    if (commentId <= 0) {
        setReplyTo(std::nullopt);
        return;
    }
    if (const FlatComment *row = _comments->find(commentId))
        setReplyTo(row->comment);
}

void FeedController::keepPlace(int row, double offset)
{
    _placeRow = row;
    // A row of -1 means no place, and its offset is forced to 0.
    _placeOffset = row >= 0 ? offset : 0;
    _placeTab = _tab;
}

int FeedController::placeRow() const
{
    // A place is given back only on the tab it was taken on and only while that row exists;
    // otherwise -1.
    return _placeTab == _tab && _placeRow < _items->count() ? _placeRow : -1;
}

void FeedController::setSelected(std::optional<DynamicItem> post)
{
    // Clearing an empty selection emits nothing; setting any post, even the same one, emits
    // selectedChanged.
    if (!post && !_selected)
        return;
    // Another post's failure says nothing about this one.
    if (!post || !_selected || post->id != _selected->id)
        setCommentsError(QString());
    _selected = std::move(post);
    emit selectedChanged();
}

void FeedController::setCommentInput(const QString &text)
{
    if (text == _commentInput)
        return;
    _commentInput = text;
    emit commentInputChanged();
}

void FeedController::setSending(bool on)
{
    if (on == _sending)
        return;
    _sending = on;
    emit sendingChanged();
}

void FeedController::setCommentsError(const QString &text)
{
    if (text == _commentsError)
        return;
    _commentsError = text;
    emit commentsErrorChanged();
}

void FeedController::setCommentsLoading(bool on)
{
    if (on == _commentsLoading)
        return;
    _commentsLoading = on;
    emit commentsLoadingChanged();
}

// Overwrites the current tab's cache with every row the list holds.
void FeedController::storeCache() { _tabCache.insert(_tab, _items->posts()); }

} // namespace qvl
