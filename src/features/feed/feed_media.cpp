/*
 * Serves QML the feed's media actions (opening videos, copying text, card menus) and the image
 * viewer's paging state.
 */
#include "feed_media.h"

#include "core/link_text_support.h"
#include "shared/services/toast.h"

#include <QJSEngine>

namespace qvl {

FeedMedia *FeedMedia::create(QQmlEngine *, QJSEngine *)
{
    // Built once on the first call and shared by every engine; C++ keeps ownership.
    static FeedMedia *instance = new FeedMedia;
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

// Surrounding whitespace is trimmed before the address is handed over.
void FeedMedia::openVideo(const QString &address) const
{
    // The same external opening as links: a refused address gets its toast there, a failed hand-over too.
    LinkTextSupport::openLink(address.trimmed());
}

void FeedMedia::copyText(const QString &text) const
{
    // A temporary helper does the copy; the success toast shows even for an empty text.
    LinkTextSupport().copyToClipboard(text);
    Toast::success(QStringLiteral("已复制"));
}

// Built in a fixed order, so the menu always reads copy, author, delete. With all three off, the
// list is empty.
QStringList FeedMedia::menuEntriesOf(const QString &copyText, bool authorLinked, bool deletable)
{
    QStringList entries;
    if (!copyText.isEmpty())
        entries << QStringLiteral("copy");
    if (authorLinked)
        entries << QStringLiteral("author");
    if (deletable)
        entries << QStringLiteral("delete");
    return entries;
}

// An entry name not listed here gets an empty label.
QString FeedMedia::menuLabel(const QString &entry) const
{
    if (entry == QLatin1String("copy"))
        return QStringLiteral("复制正文");
    if (entry == QLatin1String("author"))
        return QStringLiteral("查看作者主页");
    if (entry == QLatin1String("delete"))
        return QStringLiteral("删除动态");
    return {};
}

// Emits even when the same urls and index come in again, so the viewer always refreshes on show.
void FeedImagePager::show(const QStringList &urls, int index)
{
    _urls = urls;
    _state = FeedImageViewerState(urls, index);
    emit changed();
}

void FeedImagePager::previous()
{
    const int before = _state.index();
    _state.previous();
    // Only a real move emits: when the state leaves the index where it was, the view gets no
    // change signal.
    if (_state.index() != before)
        emit changed();
}

void FeedImagePager::next()
{
    const int before = _state.index();
    _state.next();
    if (_state.index() != before)
        emit changed();
}

} // namespace qvl
