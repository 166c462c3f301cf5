#pragma once

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QVarLengthArray>

#include <optional>

namespace Platform {

// A screen as the windowing system reports it, in Qt's global coordinates (origin at the top
// left of the virtual desktop, y growing downwards, device-independent pixels).
struct Screen {
    QRect geometry;
    qreal topInset = 0;
};

// In the system's order, the primary screen first. Inline storage: reading it never allocates.
using ScreenList = QVarLengthArray<Screen, 4>;

// The screen the overlay and the pointer zone sit on: the first screen with a top inset above 0,
// else the main (primary) screen; none when there is no screen at all.
[[nodiscard]] std::optional<Screen> overlayScreen(const ScreenList &screens);

// The overlay's geometry is written with the origin at the primary screen's lower left and y
// growing upwards. These convert between that and Qt's global coordinates.
[[nodiscard]] QRectF toYUp(const QRectF &rect, const ScreenList &screens);
[[nodiscard]] QRectF fromYUp(const QRectF &rect, const ScreenList &screens);
// A pointer position names a pixel; it is taken at that pixel's centre, so that the top row of
// a screen lies inside the screen's frame.
[[nodiscard]] QPointF pointerToYUp(QPoint position, const ScreenList &screens);

} // namespace Platform
