/*
 * Turns the pill's state and measured text sizes into frames, opacities and transforms. The layout
 * is built in the pill's own unscaled coordinates: rows are stacked from the top, the final width
 * is chosen, and only then are the parts that depend on width placed. The transforms at the end
 * carry those frames into a view and bring view points back, so drawing and pointer tests can
 * share one geometry.
 */
#include "overlay/PillLayout.h"

#include <algorithm>

using namespace PillMetrics;

PillLayout layoutPill(const PillLayoutInput &input)
{
    PillLayout layout;
    // Hover and pulse multiply: together they give 1.03 * 1.06 = 1.0918. The scale stays out of
    // every frame and size below.
    layout.scale = (input.hovered ? hoverScale : 1.0) * (input.playPulse ? pulseScale : 1.0);
    layout.shadow = input.hovered ? 1 : 0;

    // The stack of rows: the strut under the top row, the line, the grabber.
    double contentWidth = 1;
    double contentHeight = topRowHeight;
    if (!input.isMinimized) {
        contentWidth = std::max(contentWidth, input.lineSize.width());
        layout.line = QRectF(
            0, contentHeight + rowSpacing, input.lineSize.width(), input.lineSize.height());
        contentHeight += rowSpacing + input.lineSize.height();
    }
    if (input.hovered) {
        contentWidth = std::max(contentWidth, grabberSize.width());
        layout.grabber
            = QRectF(QPointF(0, contentHeight + rowSpacing + grabberTopPadding), grabberSize);
        contentHeight += rowSpacing + grabberTopPadding + grabberSize.height();
    }
    // Lines up to 232 wide all give a 272 wide pill, so short lines do not change its width.
    contentWidth = std::max(contentWidth, contentMinWidth);

    const double bottom = input.isMinimized ? minimizedBottomPadding : compactBottomPadding;
    const QSizeF defaultSize(
        contentWidth + 2 * horizontalPadding, topPadding + contentHeight + bottom);
    if (layout.line)
        layout.line->translate(0, topPadding);
    if (layout.grabber)
        layout.grabber->translate(0, topPadding);

    layout.grabberFill = input.grabberHovered ? grabberHoveredFill : grabberFill;
    layout.artExpanded = input.isArtExpanded;
    // Only the size is set here; placeTopRow() moves the line and hangs the art grabber from its
    // bottom edge, so this must come first.
    layout.art.line.setSize(QSizeF(
        std::min(input.artLineSize.width(), artAnchorSize.width()), input.artLineSize.height()));

    if (input.isArtExpanded) {
        layout.size = input.artContentSize;
        layout.defaultContentOpacity = 0;
        layout.artContentOpacity = 1;
    } else {
        layout.size = defaultSize;
    }
    // Needs the final size, and must run before the artwork copies one of the anchors it sets.
    placeTopRow(layout);

    ArtworkPlacement &artwork = layout.artwork;
    if (input.isArtExpanded) {
        artwork.frame = layout.art.anchor;
        artwork.radius = artRadius;
        artwork.captionOpacity = 1;
    } else {
        artwork.frame = layout.coverAnchor;
        if (input.coverHovered) {
            artwork.scale = artworkHoverScale;
            artwork.degrees = artworkHoverDegrees;
        }
    }
    return layout;
}

// Adds up the same column that placeTopRow() lays out, so the two must change together: 393 plus
// the line's height.
QSizeF artContentSize(double lineHeight)
{
    return { artContentWidth,
        artTopPadding + topRowHeight + artSpacing + artAnchorSize.height() + artSpacing + lineHeight
            + artSpacing + grabberTopPadding + grabberSize.height() + artBottomPadding };
}

void placeTopRow(PillLayout &layout)
{
    const double width = layout.size.width();
    layout.coverAnchor = QRectF(QPointF(horizontalPadding, topPadding), coverAnchorSize);
    layout.waveform = QRectF(QPointF(width - horizontalPadding - waveformSize.width(),
                                 topPadding + (topRowHeight - waveformSize.height()) / 2),
        waveformSize);
    if (layout.line)
        layout.line->moveLeft((width - layout.line->width()) / 2);
    if (layout.grabber)
        layout.grabber->moveLeft((width - layout.grabber->width()) / 2);

    ArtContentFrames &art = layout.art;
    // Negative while the pill is narrower than the art content: a width of 272 gives -40, so the
    // content overhangs both sides equally.
    const double left = (width - artContentWidth) / 2;
    art.waveform
        = QRectF(QPointF(left + artContentWidth - artHorizontalPadding - waveformSize.width(),
                     artTopPadding + (topRowHeight - waveformSize.height()) / 2),
            waveformSize);
    art.anchor
        = QRectF(QPointF(left + artHorizontalPadding, artTopPadding + topRowHeight + artSpacing),
            artAnchorSize);
    art.line.moveTopLeft(
        QPointF(left + (artContentWidth - art.line.width()) / 2, art.anchor.bottom() + artSpacing));
    art.grabber = QRectF(QPointF(left + (artContentWidth - grabberSize.width()) / 2,
                             art.line.bottom() + artSpacing + grabberTopPadding),
        grabberSize);
}

PillControls::Frames PillLayout::controlFrames() const
{
    PillControls::Frames frames;
    if (artExpanded) {
        frames.glyph = art.waveform;
        frames.artAnchor = art.anchor;
        frames.grabber = art.grabber;
    } else {
        frames.glyph = waveform;
        frames.content = bounds();
        frames.coverAnchor = coverAnchor;
        frames.grabber = grabber;
    }
    return frames;
}

QRectF pillRectIn(double viewWidth, const PillLayout &layout)
{
    return { QPointF((viewWidth - layout.size.width()) / 2, 0), layout.size };
}

namespace {

QTransform pillTransform(double viewWidth, QSizeF size, double scale)
{
    // The last call acts on a point first: centre the pill, then scale about the view's top
    // centre. In a view 400 wide, a 272 wide pill at 1.03 has its left edge go from 64 to 59.92.
    const double centre = viewWidth / 2;
    QTransform transform;
    transform.translate(centre, 0);
    transform.scale(scale, scale);
    transform.translate(-centre, 0);
    transform.translate((viewWidth - size.width()) / 2, 0);
    return transform;
}

} // namespace

QTransform pillToView(double viewWidth, const PillLayout &layout)
{
    return pillTransform(viewWidth, layout.size, layout.scale);
}

QPointF viewToPill(double viewWidth, const PillLayout &layout, QPointF point)
{
    // A scale of zero has no inverse, so such a layout is mapped as if unscaled.
    const double scale = layout.scale > 0 ? layout.scale : 1;
    return pillTransform(viewWidth, layout.size, scale).inverted().map(point);
}
