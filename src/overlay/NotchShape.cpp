/*
 * Builds the pill's outline as one closed path, running from the top left corner down, along the
 * bottom and back up.
 */
#include "overlay/NotchShape.h"

#include <algorithm>

QPainterPath NotchShape::path(const QRectF &r) const
{
    const double t = std::min(topRadius, r.width() / 2);
    // Height left under the flare limits the corner: with radii 6 and 14, a height of 16 gives 10.
    const double b = std::min(bottomRadius, r.height() - t);
    const double minX = r.left();
    const double minY = r.top();
    const double maxX = r.right();
    const double maxY = r.bottom();

    QPainterPath path;
    path.moveTo(minX, minY);
    path.quadTo(minX + t, minY, minX + t, minY + t);
    path.lineTo(minX + t, maxY - b);
    path.quadTo(minX + t, maxY, minX + t + b, maxY);
    path.lineTo(maxX - t - b, maxY);
    path.quadTo(maxX - t, maxY, maxX - t, maxY - b);
    path.lineTo(maxX - t, minY + t);
    path.quadTo(maxX - t, minY, maxX, minY);
    path.closeSubpath();
    return path;
}
