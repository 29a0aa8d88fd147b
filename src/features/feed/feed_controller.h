// The feed tab: four lists with paging, the selected post with its comments, likes and collections.
#pragma once

#include "core/feed_post_view.h"
#include "core/post_list_model.h"
#include "shared/utils/id_key.h"
#include "features/feed/feed_comment_list_model.h"
#include "shared/services/connection_return.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <optional>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

#include "shared/models/dynamic_model.h"

namespace qvl {

class FeedController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("found or created through the registry")
    Q_PROPERTY(Tab tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(QStringList tabLabels READ tabLabels CONSTANT)
    Q_PROPERTY(qvl::PostListModel *items READ items CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY loadingMoreChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedChanged)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY selectedChanged)
    Q_PROPERTY(bool hasPosts READ hasPosts NOTIFY postsChanged)
    Q_PROPERTY(bool hasComments READ hasComments NOTIFY commentsChanged)
    Q_PROPERTY(qvl::FeedPostView selected READ selectedView NOTIFY selectedChanged)
    Q_PROPERTY(qvl::FeedCommentListModel *comments READ comments CONSTANT)
    Q_PROPERTY(bool commentsLoading READ commentsLoading NOTIFY commentsLoadingChanged)
    // Why the selected post's comments could not be loaded; empty when they were (or are loading).
    Q_PROPERTY(QString commentsError READ commentsError NOTIFY commentsErrorChanged)
    Q_PROPERTY(QString commentInput READ commentInput WRITE setCommentInput NOTIFY commentInputChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool hasReplyTo READ hasReplyTo NOTIFY replyToChanged)
    Q_PROPERTY(QString replyToName READ replyToName NOTIFY replyToChanged)
public:
    // The four lists, in the order of the tab bar.
    enum Tab { Recommend = 0, Following = 1, Nearby = 2, Latest = 3 };
    Q_ENUM(Tab)

    explicit FeedController(QObject *parent = nullptr);
    ~FeedController() override;

    // "推荐", "关注", "同城", "最新".
    static QString labelOf(Tab tab);
    // The list "type" the request sends: 1, 3, 2, and 0 (none) for the latest posts.
    static int requestTypeOf(Tab tab);

    Tab tab() const { return _tab; }
    QStringList tabLabels() const;
    PostListModel *items() const { return _items; }
    // The shown list's first page is loading; a further one; a further page may exist; why the last
    // first page failed. All of them the list's own.
    bool loading() const { return _items->loadingFirstPage(); }
    bool loadingMore() const { return _items->loadingMore(); }
    bool hasMore() const { return _items->hasMore(); }
    QString error() const { return _items->error(); }
    bool hasSelection() const { return _selected.has_value(); }
    qint64 selectedId() const { return _selected ? _selected->id : 0; }
    QString selectedKey() const { return IdKey::of(selectedId()); }
    bool hasPosts() const { return _items->count() > 0; }
    bool hasComments() const { return _comments->count() > 0; }
    std::optional<DynamicItem> selected() const { return _selected; }
    FeedPostView selectedView() const { return _selected ? FeedPostView::of(*_selected) : FeedPostView(); }
    FeedCommentListModel *comments() const { return _comments; }
    bool commentsLoading() const { return _commentsLoading; }
    QString commentsError() const { return _commentsError; }
    QString commentInput() const { return _commentInput; }
    void setCommentInput(const QString &text);
    bool sending() const { return _sending; }
    bool hasReplyTo() const { return _replyTo.has_value(); }
    std::optional<DynamicComment> replyTo() const { return _replyTo; }
    QString replyToName() const;
    int nextPage() const { return _items->pagesLoaded() + 1; }

    // Page 1 of the shown list (one already on its way answers instead); completes when it is in (or
    // failed, or was dropped).
    QCoro::Task<void> load();
    // The next page of the shown list, through the list's fetchMore.
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void switchTab(int tab);
    Q_INVOKABLE void reload() { load(); }

    QCoro::Task<void> toggleLike(DynamicItem post);
    QCoro::Task<void> toggleCollect(DynamicItem post);
    // Shows a post found elsewhere (search, notices) in the detail pane.
    QCoro::Task<void> open(DynamicItem post);
    QCoro::Task<void> loadComments();
    QCoro::Task<void> submitComment();
    QCoro::Task<void> deleteDynamic(DynamicItem post);
    void setReplyTo(std::optional<DynamicComment> comment);

    // By id: the post is the listed one, else the selected one.
    void like(qint64 postId);
    void collect(qint64 postId);
    void openPost(qint64 postId);
    void remove(qint64 postId);
    // 0 clears the comment being answered.
    void replyToComment(qint64 commentId);
    // The views pass the ids as keys (IdKey).
    Q_INVOKABLE void likeByKey(const QString &postKey) { like(IdKey::idOf(postKey)); }
    Q_INVOKABLE void collectByKey(const QString &postKey) { collect(IdKey::idOf(postKey)); }
    Q_INVOKABLE void openPostByKey(const QString &postKey) { openPost(IdKey::idOf(postKey)); }
    Q_INVOKABLE void removeByKey(const QString &postKey) { remove(IdKey::idOf(postKey)); }
    // "" clears the comment being answered.
    Q_INVOKABLE void replyToCommentByKey(const QString &commentKey) { replyToComment(IdKey::idOf(commentKey)); }
    Q_INVOKABLE void reloadComments() { loadComments(); }
    Q_INVOKABLE void send() { submitComment(); }

    // Where the list was scrolled to when its page went with its tab: the row at the top of the view and
    // how far the view was scrolled past that row's top. The page built again for the same list goes back
    // there; -1 (another list shown since, nothing kept, a row no longer listed): the top.
    Q_INVOKABLE void keepPlace(int row, double offset);
    Q_INVOKABLE int placeRow() const;
    Q_INVOKABLE double placeOffset() const { return _placeOffset; }

signals:
    void tabChanged();
    void loadingChanged();
    void loadingMoreChanged();
    void hasMoreChanged();
    void errorChanged();
    // Also for a new copy of the same post (a refresh, a like, a sent comment).
    void selectedChanged();
    void postsChanged();
    void commentsChanged();
    void commentsLoadingChanged();
    void commentsErrorChanged();
    void commentInputChanged();
    void sendingChanged();
    void replyToChanged();
    // A sent comment is in the list at this row.
    void commentAdded(int row);

private:
    QCoro::Task<PostListModel::Page> fetchPage(int page);
    QCoro::Task<void> runToggle(DynamicItem post, bool collect);
    void onGenerationChanged();
    void replacePost(const DynamicItem &post);
    std::optional<DynamicItem> postById(qint64 id) const;
    void setSelected(std::optional<DynamicItem> post);
    void setSending(bool on);
    void setCommentsLoading(bool on);
    void setCommentsError(const QString &text);
    void storeCache();

    Tab _tab = Recommend;
    PostListModel *_items = nullptr;
    FeedCommentListModel *_comments = nullptr;
    std::optional<DynamicItem> _selected;
    QSet<qint64> _pendingLike;
    QSet<qint64> _pendingCollect;
    bool _commentsLoading = false;
    QString _commentsError;
    qint64 _commentsOf = 0; // the post whose comments were loaded last
    QString _commentInput;
    bool _sending = false;
    std::optional<DynamicComment> _replyTo;
    QHash<int, QList<DynamicItem>> _tabCache;
    int _placeRow = -1;
    double _placeOffset = 0;
    Tab _placeTab = Recommend;
    QMetaObject::Connection _sessionWorker;
    // Counts session changes: an answer that arrives for an earlier session is dropped.
    int _generation = 0;
    // The shown list's first page and the selected post's comments, when they failed for a network fault,
    // load again when the connection returns.
    ReloadOnReturn _listHeal{this, [this] { load(); }};
    ReloadOnReturn _commentsHeal{this, [this] { loadComments(); }};
};

} // namespace qvl
