// What the media view and the image viewer ask of C++: the grid's cells, and opening a video outside
// the application (http and https only).
#pragma once

#include "core/feed_media_view.h"
#include "core/feed_post_view.h"

#include <QObject>
#include <QRectF>
#include <QStringList>
#include <qqmlintegration.h>

class QQmlEngine;
class QJSEngine;

namespace qvl {

class FeedMedia : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double cardMaxHeight READ cardMaxHeight CONSTANT)
    Q_PROPERTY(double detailMaxHeight READ detailMaxHeight CONSTANT)
    Q_PROPERTY(double videoHeight READ videoHeight CONSTANT)
    Q_PROPERTY(QString videoCaption READ videoCaption CONSTANT)
    Q_PROPERTY(QString imageFailedText READ imageFailedText CONSTANT)
public:
    // A post's mediaForm, by name.
    enum MediaForm {
        FormNone = FeedPostView::FormNone,
        FormVideo = FeedPostView::FormVideo,
        FormSingle = FeedPostView::FormSingle,
        FormGrid = FeedPostView::FormGrid,
        FormInvalid = FeedPostView::FormInvalid
    };
    Q_ENUM(MediaForm)

    static FeedMedia *create(QQmlEngine *, QJSEngine *);

    double cardMaxHeight() const { return FeedMediaView::kCardMaxHeight; }
    double detailMaxHeight() const { return FeedMediaView::kDetailMaxHeight; }
    double videoHeight() const { return FeedMediaView::kVideoHeight; }
    QString videoCaption() const { return FeedMediaView::videoCaption(); }
    QString imageFailedText() const { return FeedMediaView::imageFailedText(); }

    Q_INVOKABLE QRectF cell(int index, int count, double width) const { return FeedMediaView::cellRect(index, count, width); }
    Q_INVOKABLE double gridHeight(int count, double width) const { return FeedMediaView::gridHeight(count, width); }
    // Hands the address to the system's handler; anything but http and https gets "这个链接不能打开".
    Q_INVOKABLE void openVideo(const QString &address) const;
    // The text goes to the clipboard, and "已复制" shows.
    Q_INVOKABLE void copyText(const QString &text) const;
    // The entries of a card's context menu, in order, only those that apply: "copy" (a copy text),
    // "author" (an author link), "delete" (the post can be deleted). None: no menu opens.
    static QStringList menuEntriesOf(const QString &copyText, bool authorLinked, bool deletable);
    // "复制正文", "查看作者主页", "删除动态".
    Q_INVOKABLE QString menuLabel(const QString &entry) const;
    Q_INVOKABLE QStringList menuEntries(const QString &copyText, bool authorLinked, bool deletable) const
    {
        return menuEntriesOf(copyText, authorLinked, deletable);
    }

private:
    explicit FeedMedia(QObject *parent = nullptr) : QObject(parent) {}
};

// The full-window viewer's page over a post's images.
class FeedImagePager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList urls READ urls NOTIFY changed)
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString current READ current NOTIFY changed)
    Q_PROPERTY(bool showLeft READ showLeft NOTIFY changed)
    Q_PROPERTY(bool showRight READ showRight NOTIFY changed)
    Q_PROPERTY(QString counterText READ counterText NOTIFY changed)
public:
    explicit FeedImagePager(QObject *parent = nullptr) : QObject(parent), _state({}, 0) {}

    QStringList urls() const { return _urls; }
    int index() const { return _state.index(); }
    int count() const { return _state.count(); }
    QString current() const { return _state.current(); }
    bool showLeft() const { return _state.showLeft(); }
    bool showRight() const { return _state.showRight(); }
    QString counterText() const { return _state.counterText(); }

    Q_INVOKABLE void show(const QStringList &urls, int index);
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();

signals:
    void changed();

private:
    QStringList _urls;
    FeedImageViewerState _state;
};

} // namespace qvl
