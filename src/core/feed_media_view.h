// The layout of a post's media, computed here so the delegates stay declarative: which form is shown
// (nothing, a video box, one image, a grid), the grid's columns and cells, the video box's target, and the
// state of the full-window image viewer.
#pragma once

#include "core/feed_display.h"

#include <QRectF>
#include <QString>
#include <QStringList>

namespace qvl {

enum class FeedMediaForm { none, video, single, grid, invalid };

struct FeedMediaLayout {
    FeedMediaForm form = FeedMediaForm::none;
    QStringList images;  // single and grid
    QString cover;       // video: the loadable cover address, or "" for the dark box
    QString emptyText;   // invalid: "图片地址无效"
};

class FeedMediaView {
public:
    static constexpr double kCardMaxHeight = 200;
    static constexpr double kDetailMaxHeight = 380;
    static constexpr double kGap = 4;
    // The largest side of a grid cell: in a wide pane the grid stops growing instead of filling it.
    static constexpr double kCellMaxSide = 240;
    static constexpr double kVideoHeight = 180;

    // The form by the post's media kind: none; video; image with no loadable address (invalid), one
    // (single) or more (grid).
    static FeedMediaLayout layoutOf(const DynamicItem &post);
    // 1 for a single address, 2 for two to four, 3 for five or more.
    static int gridColumns(int count);
    // (width − (columns − 1) × 4) / columns, never below 0 nor above kCellMaxSide (one column: the width).
    static double cellSide(double width, int columns);
    // The cell of image index in a grid of count images over width, left to right, wrapping into rows.
    static QRectF cellRect(int index, int count, double width);
    // The height of the whole grid.
    static double gridHeight(int count, double width);

    // The address a click on the video box opens: the trimmed contentUrl.
    static QString videoAddress(const DynamicItem &post);
    // Whether that address may be handed to the system (http and https only); else "这个链接不能打开".
    static bool canOpenVideo(const DynamicItem &post);

    static QString videoCaption() { return QStringLiteral("视频（PC 端不内嵌播放，点击用系统播放器打开）"); }
    static QString imageFailedText() { return QStringLiteral("图片加载失败"); }
};

// The viewer's page over a post's images: no wrap-around, arrows only where there is a neighbour.
class FeedImageViewerState {
public:
    FeedImageViewerState(QStringList urls, int index);

    int index() const { return _index; }
    int count() const { return int(_urls.size()); }
    QString current() const { return _index < count() ? _urls.at(_index) : QString(); }
    bool showLeft() const { return count() > 1 && _index > 0; }
    bool showRight() const { return count() > 1 && _index < count() - 1; }
    // "i / n", or "" for a single image.
    QString counterText() const;
    void previous();
    void next();

private:
    QStringList _urls;
    int _index = 0;
};

} // namespace qvl
