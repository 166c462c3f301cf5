#pragma once

#include "overlay/NotchShape.h"
#include "overlay/PillControls.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The pill's measures, in points.
namespace PillMetrics {
inline constexpr NotchShape shape { 8, 12 };
inline constexpr double contentMinWidth = 232;
inline constexpr double horizontalPadding = 20;
inline constexpr double topPadding = 5;
inline constexpr double compactBottomPadding = 12;
inline constexpr double minimizedBottomPadding = 8;
inline constexpr double rowSpacing = 8;
inline constexpr double topRowHeight = 20;
inline constexpr double topRowSpacing = 8;
inline constexpr double topRowSpacerMinimum = 28;
inline constexpr double lineFontSize = 13;
inline constexpr QSizeF coverAnchorSize { 19, 20 };
inline constexpr QSizeF waveformSize { 16, 16 };
inline constexpr QSizeF grabberSize { 36, 5 };
inline constexpr double grabberTopPadding = 2;
inline constexpr double hoverScale = 1.03;
inline constexpr double pulseScale = 1.06;
inline constexpr double shadowOpacity = 0.5;
inline constexpr double shadowRadius = 20;
inline constexpr double shadowOffsetY = 10;
} // namespace PillMetrics

// What the pill's layout depends on.
struct PillLayoutInput {
    bool isMinimized = false;
    bool hovered = false;
    bool playPulse = false;
    bool isArtExpanded = false;
    // The current line measured on one line in the compact line's font.
    QSizeF lineSize;
    // The art state's content, paddings included.
    QSizeF artContentSize;
};

// Where everything the pill draws sits. Frames are in the pill's own coordinates (origin at
// its top-left corner, y down) and before the scale, which is anchored at the top centre.
struct PillLayout {
    // The laid-out size: content and paddings, without the scale.
    QSizeF size;
    double scale = 1;
    // 0 without the hover shadow, 1 with it.
    double shadow = 0;
    double defaultContentOpacity = 1;
    double artContentOpacity = 0;
    QRectF coverAnchor;
    QRectF waveform;
    // Present while the compact line is part of the content.
    std::optional<QRectF> line;
    // The handle, present while the grabber is part of the content.
    std::optional<QRectF> grabber;

    [[nodiscard]] QRectF bounds() const { return { QPointF(0, 0), size }; }
    // What takes the pointer in the compact and minimised states.
    [[nodiscard]] PillControls::Frames controlFrames() const;

    friend bool operator==(const PillLayout &, const PillLayout &) = default;
};

[[nodiscard]] PillLayout layoutPill(const PillLayoutInput &input);

// The frames that depend only on the pill's width and the line's place, so that animated
// widths move them along.
void placeTopRow(PillLayout &layout);

// The pill's unscaled rectangle inside a view of `viewWidth`, centred at the top.
[[nodiscard]] QRectF pillRectIn(double viewWidth, const PillLayout &layout);
// Maps a point of the view into the pill's own coordinates, undoing the scale.
[[nodiscard]] QPointF viewToPill(double viewWidth, const PillLayout &layout, QPointF point);
