/*
 * Turns pointer positions and taps on the pill into results while keeping no state of its own.
 * hitTest picks one target for a point, tap maps a target and the present flags to new flags, and
 * hover runs the same hit test to set the hover flags. Old flags and hover go in as arguments, so
 * the caller has to hold on to what comes back.
 */
#include "overlay/PillControls.h"

namespace PillControls {

namespace {

bool within(const std::optional<QRectF> &area, QPointF point)
{
    // Half-open, so that two areas that touch never both take one point.
    return area && point.x() >= area->left() && point.x() < area->right()
        && point.y() >= area->top() && point.y() < area->bottom();
}

std::optional<QRectF> grown(const std::optional<QRectF> &frame, double by)
{
    if (!frame)
        return std::nullopt;
    return frame->adjusted(-by, -by, by, by);
}

} // namespace

Target hitTest(const Frames &frames, QPointF point)
{
    // The order settles overlaps: where the grown glyph and grabber areas meet, the glyph wins.
    // The content comes last, or it would take the points of controls lying inside it.
    if (within(grown(frames.glyph, glyphReach), point))
        return Target::Glyph;
    if (within(grown(frames.grabber, grabberReach), point))
        return Target::Grabber;
    if (within(frames.coverAnchor, point))
        return Target::CoverAnchor;
    if (within(frames.artAnchor, point))
        return Target::ArtAnchor;
    if (within(frames.content, point))
        return Target::Content;
    return Target::None;
}

TapResult tap(Target target, Flags flags)
{
    TapResult result { flags };
    switch (target) {
    // This case and the glyph's return early, leaving changesState false.
    case Target::None: return result;
    case Target::Glyph: result.togglesPlayback = true; return result;
    case Target::Content: result.flags.isMinimized = !flags.isMinimized; break;
    case Target::CoverAnchor:
        // Cleared as well, so that leaving the art state lands on the compact pill even when it
        // was opened from the minimised one.
        result.flags.isMinimized = false;
        result.flags.isArtExpanded = true;
        break;
    case Target::Grabber:
        if (flags.isArtExpanded)
            result.flags.isArtExpanded = false;
        else
            result.flags.isMinimized = !flags.isMinimized;
        break;
    case Target::ArtAnchor: result.flags.isArtExpanded = false; break;
    }
    result.changesState = true;
    return result;
}

Hover hover(const Frames &frames, std::optional<QPointF> point, Hover previous)
{
    Hover next = previous;
    // A missing point becomes None, which clears the flag of each control that is shown.
    const Target target = point ? hitTest(frames, *point) : Target::None;
    if (frames.coverAnchor)
        next.cover = target == Target::CoverAnchor;
    if (frames.glyph)
        next.glyph = target == Target::Glyph;
    if (frames.grabber)
        next.grabber = target == Target::Grabber;
    return next;
}

} // namespace PillControls
