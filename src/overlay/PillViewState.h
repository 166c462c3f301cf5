#pragma once

#include "overlay/PillLayout.h"
#include "overlay/Spring.h"

#include <QSizeF>
#include <QString>

#include <optional>

// What a laid-out pill is keyed by: a change of the shown line, the minimised or the art state
// animates the whole update with `morph`, whatever animation the change asked for.
struct PillCommitKey {
    QString lineText;
    bool isMinimized = false;
    bool isArtExpanded = false;

    friend bool operator==(const PillCommitKey &, const PillCommitKey &) = default;
};

// The root view's own state: the flags its handlers, taps and hovers write, and what its last
// commit laid out. A plain value, so that the decisions over it are tested without a display.
struct PillViewState {
    bool isMinimized = false;
    bool playPulse = false;
    bool hovered = false;
    bool grabberHovered = false;
    bool coverHovered = false;
    bool isArtExpanded = false;
    bool waveformHovered = false;
    // The key of the last commit; none before the first.
    std::optional<PillCommitKey> committed;

    [[nodiscard]] PillCommitKey key(const QString &lineText) const
    {
        return { lineText, isMinimized, isArtExpanded };
    }
    // The layout's input for these flags and the line's measures.
    [[nodiscard]] PillLayoutInput layoutInput(
        QSizeF lineSize, QSizeF artLineSize, QSizeF artContentSize) const;

    friend bool operator==(const PillViewState &, const PillViewState &) = default;
};

// What a commit does with a newly laid-out target.
struct PillCommitPlan {
    // False when neither the key nor the target changed since the last commit.
    bool laysOut = false;
    // Lays the target out with this; none jumps.
    const SpringAnimation *animation = nullptr;

    friend bool operator==(const PillCommitPlan &, const PillCommitPlan &) = default;
};

// The commit from `committed` (none before the first) to `next`, asked with `requested`: the
// first layout is where the pill starts and jumps; a changed key animates with `morph`; else
// the change's own animation, and nothing at all when the target did not change either.
[[nodiscard]] PillCommitPlan planCommit(const std::optional<PillCommitKey> &committed,
    const PillCommitKey &next, bool targetChanged, const SpringAnimation *requested);
