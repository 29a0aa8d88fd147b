// What a post card, the detail pane and a comment row show, computed once per record so the views only
// bind: names, times, place texts, media form and addresses, counts, and which links a card offers.
#pragma once

#include "core/feed_display.h"
#include "core/feed_media_view.h"
#include "shared/utils/id_key.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <qqmlintegration.h>

namespace qvl {

struct FeedPostView {
    Q_GADGET
    QML_VALUE_TYPE(feedPost)
    Q_PROPERTY(QString key READ key)
    Q_PROPERTY(QString userKey READ userKey)
    Q_PROPERTY(QString avatar MEMBER avatar)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool hasAuthor MEMBER hasAuthor)
    Q_PROPERTY(bool isAi MEMBER isAi)
    Q_PROPERTY(bool anonymous MEMBER anonymous)
    Q_PROPERTY(bool isSelf MEMBER isSelf)
    Q_PROPERTY(QString timeText MEMBER timeText)
    Q_PROPERTY(QString content MEMBER content)
    Q_PROPERTY(QString copyText MEMBER copyText)
    Q_PROPERTY(int mediaForm MEMBER mediaForm)
    Q_PROPERTY(QStringList images MEMBER images)
    Q_PROPERTY(QString firstImage READ firstImage)
    Q_PROPERTY(QString cover MEMBER cover)
    Q_PROPERTY(QString videoAddress MEMBER videoAddress)
    Q_PROPERTY(QString topicsText MEMBER topicsText)
    Q_PROPERTY(QString placeText MEMBER placeText)
    Q_PROPERTY(QString detailPlace MEMBER detailPlace)
    Q_PROPERTY(QString detailTitle MEMBER detailTitle)
    Q_PROPERTY(QString commentCountText MEMBER commentCountText)
    Q_PROPERTY(QString likeText READ likeText)
    Q_PROPERTY(QString commentText READ commentText)
    Q_PROPERTY(bool isLike MEMBER isLike)
    Q_PROPERTY(bool isCollect MEMBER isCollect)
public:
    // FeedMediaForm as a number: 0 none, 1 video, 2 single image, 3 grid, 4 invalid addresses.
    enum Form { FormNone = 0, FormVideo = 1, FormSingle = 2, FormGrid = 3, FormInvalid = 4 };

    qint64 id = 0;
    qint64 userId = 0;
    // The avatar address when it is shown (not anonymous, loadable); "" for the person icon.
    QString avatar;
    // "匿名用户" for an anonymous post, else the author's name.
    QString name;
    // The author link and menu entry exist: not anonymous and a real user id.
    bool hasAuthor = false;
    bool isAi = false;
    bool anonymous = false;
    bool isSelf = false;
    QString timeText;
    QString content; // "" when blank
    QString copyText;
    int mediaForm = FormNone;
    QStringList images;
    QString cover;
    QString videoAddress;
    QString topicsText;
    // The card's line: place and distance joined by " · ", the ones that are not empty.
    QString placeText;
    // The detail pane's line: the place only.
    QString detailPlace;
    // "匿名动态", or "<name> 的动态".
    QString detailTitle;
    // "<n> 条评论".
    QString commentCountText;
    qint64 likeCount = 0;
    qint64 commentCount = 0;
    bool isLike = false;
    bool isCollect = false;

    // The ids for the views, as keys (IdKey): a JS number would round one above 2^53.
    QString key() const { return IdKey::of(id); }
    QString userKey() const { return IdKey::of(userId); }
    QString firstImage() const { return images.value(0); }
    QString likeText() const { return QString::number(likeCount); }
    QString commentText() const { return QString::number(commentCount); }

    static FeedPostView of(const DynamicItem &post, const QDateTime &now = QDateTime());
    bool operator==(const FeedPostView &) const = default;
};

struct FeedCommentView {
    Q_GADGET
    QML_VALUE_TYPE(feedComment)
    Q_PROPERTY(QString key READ key)
    Q_PROPERTY(int depth MEMBER depth)
    Q_PROPERTY(int indent MEMBER indent)
    Q_PROPERTY(QString avatar MEMBER avatar)
    Q_PROPERTY(QString nameLine MEMBER nameLine)
    Q_PROPERTY(QString timeText MEMBER timeText)
    Q_PROPERTY(bool deregistered MEMBER deregistered)
    Q_PROPERTY(QString content MEMBER content)
    Q_PROPERTY(QString likeText READ likeText)
    Q_PROPERTY(bool isLike MEMBER isLike)
public:
    static constexpr int kIndentPerLevel = 28;

    qint64 id = 0;
    int depth = 0;
    int indent = 0; // 28 per level
    QString avatar; // "" for the person icon (anonymous or no address)
    // The commenter, then " 回复 " and the answered nickname when there is one.
    QString nameLine;
    QString timeText;
    bool deregistered = false; // userStatus 1: "已注销"
    QString content;
    qint64 likeCount = 0;
    bool isLike = false;

    QString key() const { return IdKey::of(id); }
    QString likeText() const { return QString::number(likeCount); }

    static FeedCommentView of(const FlatComment &row, const QDateTime &now = QDateTime());
    bool operator==(const FeedCommentView &) const = default;
};

} // namespace qvl
