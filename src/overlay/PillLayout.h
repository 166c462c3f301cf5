#pragma once

#include "overlay/NotchShape.h"
#include "overlay/PillControls.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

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

// The floating cover over the content.
inline constexpr double artworkRadius = 4;
inline constexpr double artworkHoverScale = 1.18;
inline constexpr double artworkHoverDegrees = -6;
inline constexpr double grabberFill = 0.15;
inline constexpr double grabberHoveredFill = 0.25;

// The art state's content: a fixed width, the large cover between the glyph's row and the line.
inline constexpr double artContentWidth = 352;
inline constexpr double artHorizontalPadding = 16;
inline constexpr double artTopPadding = 6;
inline constexpr double artBottomPadding = 10;
inline constexpr double artSpacing = 10;
inline constexpr QSizeF artAnchorSize { 320, 320 };
inline constexpr double artRadius = 18;
inline constexpr double artLineFontSize = 15;
} // namespace PillMetrics

// What the pill's layout depends on.
struct PillLayoutInput {
    bool isMinimized = false;
    bool hovered = false;
    bool playPulse = false;
    bool isArtExpanded = false;
    // The current line measured on one line in the compact line's font.
    QSizeF lineSize;
    // The art state's content, paddings included (artContentSize() below).
    QSizeF artContentSize;
    // The current line measured on one line in the art state's font.
    QSizeF artLineSize;
    bool coverHovered = false;
    bool grabberHovered = false;
};

// The art state's frames, in the pill's coordinates.
struct ArtContentFrames {
    QRectF waveform;
    QRectF anchor;
    // At most the cover's width; a longer line is cut at its end.
    QRectF line;
    QRectF grabber;
    friend bool operator==(const ArtContentFrames &, const ArtContentFrames &) = default;
};

// The floating cover as the layout places it: over the anchor of the content shown.
struct ArtworkPlacement {
    QRectF frame;
    double radius = PillMetrics::artworkRadius;
    double scale = 1;
    double degrees = 0;
    // The artist and title over the cover's lower edge, shown in the art state.
    double captionOpacity = 0;
    friend bool operator==(const ArtworkPlacement &, const ArtworkPlacement &) = default;
};

// The art state's content size for a line of `lineHeight`.
[[nodiscard]] QSizeF artContentSize(double lineHeight);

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
    double grabberFill = PillMetrics::grabberFill;

    // Which content takes the pointer: the art state's once it is chosen, even while the
    // switch still fades.
    bool artExpanded = false;
    ArtContentFrames art;
    ArtworkPlacement artwork;

    [[nodiscard]] QRectF bounds() const { return { QPointF(0, 0), size }; }
    // What takes the pointer in the current state.
    [[nodiscard]] PillControls::Frames controlFrames() const;

    friend bool operator==(const PillLayout &, const PillLayout &) = default;
};

[[nodiscard]] PillLayout layoutPill(const PillLayoutInput &input);

// The frames that depend only on the pill's width and the line's place, so that animated
// widths move them along. The art content stays centred, as laid out for its own width.
void placeTopRow(PillLayout &layout);

// The pill's unscaled rectangle inside a view of `viewWidth`, centred at the top.
[[nodiscard]] QRectF pillRectIn(double viewWidth, const PillLayout &layout);
// Maps the pill's own coordinates into the view: the pill centred at the top, scaled about the
// view's top centre.
[[nodiscard]] QTransform pillToView(double viewWidth, const PillLayout &layout);
// Maps a point of the view into the pill's own coordinates, undoing the scale.
[[nodiscard]] QPointF viewToPill(double viewWidth, const PillLayout &layout, QPointF point);
