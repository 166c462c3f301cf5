#pragma once

#include <QPainterPath>
#include <QRectF>

// A rounded rectangle whose corners ease into the straight edges (curvature grows smoothly
// from the edge instead of jumping to 1/radius), the look of "continuous" corners. Each corner
// spans about 1.53 × radius of its edges; on a small rectangle the corners shrink together.
[[nodiscard]] QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius);
