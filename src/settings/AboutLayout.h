#pragma once

#include <QRectF>
#include <QSizeF>

// The About panel's frames, worked out from the measured sizes of what it shows. The panel is
// a fixed 460 × 360 points; a column with 16 points between its blocks, 12 points from the top
// and 28 from the sides and the bottom.
struct AboutMetrics {
    QSizeF title;
    QSizeF version;
    QSizeF tagline; // already wrapped to taglineWidth()
    QSizeF links; // the row of both web links
    QSizeF copyright;
    QSizeF policyLinks; // the row "Privacy Policy" · "Terms of Use"
};

struct AboutLayout {
    QRectF iconTile; // 152 × 152, the icon 12 points inside it
    QRectF icon;
    QRectF title;
    QRectF version;
    QRectF tagline;
    QRectF links;
    QRectF copyright;
    QRectF policyLinks;
    QRectF legalBlock;
};

namespace AboutGeometry {

inline constexpr QSizeF panelSize { 460, 360 };
inline constexpr qreal spacing = 16;
inline constexpr qreal topPadding = 12;
inline constexpr qreal sidePadding = 28;
inline constexpr qreal bottomPadding = 28;
inline constexpr qreal taglinePadding = 24;
inline constexpr qreal iconSize = 128;
inline constexpr qreal iconPadding = 12;
inline constexpr qreal iconTileRadius = 24;
inline constexpr qreal titleSpacing = 4;
inline constexpr qreal linkSpacing = 12;
inline constexpr qreal legalSpacing = 6;
inline constexpr qreal minimumLegalGap = 8;

// The width the tagline wraps in: 460 less both side and both tagline paddings.
[[nodiscard]] constexpr qreal taglineWidth()
{
    return panelSize.width() - 2 * sidePadding - 2 * taglinePadding;
}

[[nodiscard]] AboutLayout layout(const AboutMetrics &metrics);

} // namespace AboutGeometry
