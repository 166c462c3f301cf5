#pragma once

#include <QPainterPath>
#include <QRectF>

// The pill's outline: a body inset by the top radius on both sides, with rounded bottom
// corners, whose top widens in two concave flares to the full width of the rectangle.
struct NotchShape {
    double topRadius;
    double bottomRadius;

    // How far from either end the outline curves: the flare, then the bottom corner. Between
    // the two the outline is straight.
    [[nodiscard]] constexpr double curvedSideExtent() const { return topRadius + bottomRadius; }

    // y grows downwards: the rectangle's top is the screen's edge.
    [[nodiscard]] QPainterPath path(const QRectF &rect) const;
};
