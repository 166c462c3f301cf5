/*
 * Pure arithmetic that hangs the window and the pointer zone from the screen's top edge, where y
 * is largest, and converts rectangles to window coordinates.
 */
#include "overlay/NotchGeometry.h"

#include <algorithm>

namespace NotchGeometry {

QRectF windowFrame(const QRectF &screenFrame)
{
    const qreal width = std::min(screenFrame.width(), windowMaxWidth);
    const qreal top = screenFrame.y() + screenFrame.height();
    // A 1440 by 900 screen at the origin gives x = 400 and y = 360.
    return { screenFrame.center().x() - width / 2, top - windowHeight, width, windowHeight };
}

QRectF hoverZone(const QRectF &screenFrame, QSizeF pillSize)
{
    const qreal width = pillSize.width() + 2 * zoneMargin;
    // One margin only, as nothing lies above the pill: 280 by 59 becomes 296 by 67.
    const qreal height = pillSize.height() + zoneMargin;
    const qreal top = screenFrame.y() + screenFrame.height();
    return { screenFrame.center().x() - width / 2, top - height, width, height };
}

bool zoneContains(const QRectF &zone, QPointF point)
{
    // Written out because QRectF::contains() would also accept the right and top edges.
    return point.x() >= zone.x() && point.x() < zone.x() + zone.width() && point.y() >= zone.y()
        && point.y() < zone.y() + zone.height();
}

QRectF inWindow(const QRectF &rect, const QRectF &windowFrame)
{
    const qreal windowTop = windowFrame.y() + windowFrame.height();
    const qreal rectTop = rect.y() + rect.height();
    return { rect.x() - windowFrame.x(), windowTop - rectTop, rect.width(), rect.height() };
}

} // namespace NotchGeometry
