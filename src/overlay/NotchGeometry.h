#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The overlay's geometry, in global coordinates with the origin at the primary screen's lower
// left and y growing upwards.
namespace NotchGeometry {

inline constexpr qreal windowMaxWidth = 640;
inline constexpr qreal windowHeight = 540;
// How far the pointer zone reaches past the pill on the left, the right and below it.
inline constexpr qreal zoneMargin = 8;

// The overlay window: at most 640 wide, 540 high, hanging from the screen's top edge, centred.
[[nodiscard]] QRectF windowFrame(const QRectF &screenFrame);

// The zone around a pill of the given size that counts as "over the pill".
[[nodiscard]] QRectF hoverZone(const QRectF &screenFrame, QSizeF pillSize);

// Half-open: the left and bottom edges belong to the zone, the right and top edges do not.
[[nodiscard]] bool zoneContains(const QRectF &zone, QPointF point);

// A rectangle given in the upward global convention, in the coordinates of a window whose frame
// is given in the same convention (origin at the window's top left, y growing downwards).
[[nodiscard]] QRectF inWindow(const QRectF &rect, const QRectF &windowFrame);

} // namespace NotchGeometry
