// The window's saved rectangle, with its parsing and normalisation.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

namespace qvl {

struct WindowBounds {
    double width = 1280;
    double height = 820;
    double x = 0;
    double y = 0;
    bool maximized = false;

    // Parses the four stored texts (leniently: blanks around, NaN and Infinity allowed); none when any is
    // absent or unreadable, or when a finite width or height is above the given desktop size (no window
    // is larger than all displays together). maximized is true for a stored 1.
    static std::optional<WindowBounds> tryFrom(const std::optional<QString> &width, const std::optional<QString> &height,
                                               const std::optional<QString> &x, const std::optional<QString> &y,
                                               std::optional<qint64> maximized,
                                               std::optional<QSizeF> desktop = std::nullopt);
    static WindowBounds normalize(double width, double height, double x, double y, bool maximized);
    QRectF toRect() const { return QRectF(x, y, width, height); }

    // A real in its shortest form that reads back the same; whole numbers end in ".0" (1280.0).
    static QString formatNumber(double value);
    static std::optional<double> parseNumber(const QString &text);
};

} // namespace qvl
