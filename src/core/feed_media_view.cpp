/*
 * Builds a FeedMediaLayout from FeedDisplay's media kind and address lists, and computes grid
 * geometry from an image count and a width. cellRect and gridHeight both derive from gridColumns
 * and cellSide, so they stay consistent. FeedImageViewerState keeps a clamped page index over a
 * fixed list of image addresses.
 */
#include "feed_media_view.h"

#include "shared/utils/linkify.h"

#include <algorithm>

namespace qvl {

FeedMediaLayout FeedMediaView::layoutOf(const DynamicItem &post)
{
    FeedMediaLayout l;
    switch (FeedDisplay::mediaKind(post)) {
    case FeedMediaKind::none:
        // No media gives the default layout: form none, no images, no cover.
        return l;
    case FeedMediaKind::video:
        l.form = FeedMediaForm::video;
        l.cover = FeedDisplay::videoCoverOf(post);
        return l;
    case FeedMediaKind::image:
        break;
    }
    l.images = FeedDisplay::imageUrlsOf(post);
    // An image post whose addresses are all unloadable becomes the invalid form with its message
    // instead of an empty grid.
    if (l.images.isEmpty()) {
        l.form = FeedMediaForm::invalid;
        l.emptyText = QStringLiteral("图片地址无效");
    } else {
        l.form = l.images.size() == 1 ? FeedMediaForm::single : FeedMediaForm::grid;
    }
    return l;
}

int FeedMediaView::gridColumns(int count)
{
    if (count <= 1)
        return 1;
    // For example, 4 images give 2 columns (a 2 × 2 grid) and 5 images give 3.
    return count <= 4 ? 2 : 3;
}

double FeedMediaView::cellSide(double width, int columns)
{
    const int c = std::max(columns, 1);
    // For example, width 300 over 3 columns gives (300 − 8) / 3 ≈ 97.3. Width 800 over 2 columns
    // gives 398, which is capped to 240. A single column is never capped.
    const double side = std::max(0.0, (width - (c - 1) * kGap) / c);
    return c == 1 ? side : std::min(side, kCellMaxSide);
}

QRectF FeedMediaView::cellRect(int index, int count, double width)
{
    const int columns = gridColumns(count);
    const double side = cellSide(width, columns);
    // A negative index is placed in the first cell.
    const int i = std::max(index, 0);
    return QRectF((i % columns) * (side + kGap), (i / columns) * (side + kGap), side, side);
}

double FeedMediaView::gridHeight(int count, double width)
{
    if (count <= 0)
        return 0;
    const int columns = gridColumns(count);
    // Rounds up: 5 images in 3 columns give 2 rows.
    const int rows = (count + columns - 1) / columns;
    return rows * cellSide(width, columns) + (rows - 1) * kGap;
}

QString FeedMediaView::videoAddress(const DynamicItem &post) { return post.contentUrl.trimmed(); }

bool FeedMediaView::canOpenVideo(const DynamicItem &post) { return Linkify::isOpenable(videoAddress(post)); }

FeedImageViewerState::FeedImageViewerState(QStringList urls, int index) : _urls(std::move(urls))
{
    // Clamps the start index into range. An empty list gives index 0, and current() then returns
    // "" because 0 < 0 fails.
    _index = std::clamp(index, 0, std::max(count() - 1, 0));
}

QString FeedImageViewerState::counterText() const
{
    if (count() <= 1)
        return QString();
    // For example, index 0 of 3 gives "1 / 3".
    return QString::number(_index + 1) + QStringLiteral(" / ") + QString::number(count());
}

void FeedImageViewerState::previous()
{
    if (_index > 0)
        --_index;
}

void FeedImageViewerState::next()
{
    if (_index < count() - 1)
        ++_index;
}

} // namespace qvl
