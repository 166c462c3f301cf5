#include "settings/ContinuousRoundedRect.h"

#include <algorithm>

namespace {

// A corner leaves each edge this many radii from the corner point, and its control points sit
// on the edges so close to the corner that its middle lies where a circular arc's would.
constexpr qreal spanPerRadius = 1.528;
constexpr qreal controlPerRadius = 0.272;

} // namespace

QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    const QRectF r = rect.normalized();
    const qreal span = std::min({ radius * spanPerRadius, r.width() / 2, r.height() / 2 });
    if (span <= 0) {
        path.addRect(r);
        return path;
    }
    const qreal control = span * (controlPerRadius / spanPerRadius);

    path.moveTo(r.left() + span, r.top());
    path.lineTo(r.right() - span, r.top());
    path.cubicTo(
        r.right() - control, r.top(), r.right(), r.top() + control, r.right(), r.top() + span);
    path.lineTo(r.right(), r.bottom() - span);
    path.cubicTo(r.right(), r.bottom() - control, r.right() - control, r.bottom(), r.right() - span,
        r.bottom());
    path.lineTo(r.left() + span, r.bottom());
    path.cubicTo(r.left() + control, r.bottom(), r.left(), r.bottom() - control, r.left(),
        r.bottom() - span);
    path.lineTo(r.left(), r.top() + span);
    path.cubicTo(
        r.left(), r.top() + control, r.left() + control, r.top(), r.left() + span, r.top());
    path.closeSubpath();
    return path;
}
