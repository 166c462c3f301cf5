/*
 * Turns the view's flags and measured sizes into layout input, and decides how a new layout is
 * applied. Neither function changes any state, so the caller must record the committed key itself.
 */
#include "overlay/PillViewState.h"

PillLayoutInput PillViewState::layoutInput(
    QSizeF lineSize, QSizeF artLineSize, QSizeF artContentSize) const
{
    PillLayoutInput input;
    input.isMinimized = isMinimized;
    input.hovered = hovered;
    input.playPulse = playPulse;
    input.isArtExpanded = isArtExpanded;
    input.lineSize = lineSize;
    input.artContentSize = artContentSize;
    input.artLineSize = artLineSize;
    input.coverHovered = coverHovered;
    input.grabberHovered = grabberHovered;
    return input;
}

PillCommitPlan planCommit(const std::optional<PillCommitKey> &committed, const PillCommitKey &next,
    bool targetChanged, const SpringAnimation *requested)
{
    if (!committed)
        return { true, nullptr };
    // Tested before the target, so a changed key lays out with morph even when targetChanged is
    // false or nothing was requested.
    if (*committed != next)
        return { true, &PillSprings::morph };
    if (!targetChanged)
        return { false, nullptr };
    return { true, requested };
}
