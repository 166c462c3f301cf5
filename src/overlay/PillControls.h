#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>

// What the pointer and taps reach on the pill: its three controls, the large cover of the art
// state and the content around them. Pure geometry and state, tested without a display.
namespace PillControls {

enum class Target {
    None,
    Content, // the padded compact content: a tap minimises or restores the pill
    CoverAnchor,
    Glyph,
    Grabber,
    ArtAnchor,
};

// The glyph takes the pointer 10 points around its 16 x 16 frame, the grabber 12 points around
// its 36 x 5 capsule; the anchors only inside their own frames.
inline constexpr double glyphReach = 10;
inline constexpr double grabberReach = 12;

// The frames, in the pill's unscaled coordinates, of what the current layout holds.
struct Frames {
    std::optional<QRectF> content; // compact and minimised states only
    std::optional<QRectF> coverAnchor; // compact and minimised states only
    std::optional<QRectF> glyph; // the 16 x 16 frame, in every state
    std::optional<QRectF> grabber; // the 36 x 5 capsule, while it is shown
    std::optional<QRectF> artAnchor; // art state only
};

// The control in front wins; the floating cover and the caption never take a hit.
[[nodiscard]] Target hitTest(const Frames &frames, QPointF point);

struct Flags {
    bool isMinimized = false;
    bool isArtExpanded = false;
    friend bool operator==(const Flags &, const Flags &) = default;
};

struct TapResult {
    Flags flags;
    bool togglesPlayback = false;
    bool changesState = false; // the change animates with the pill's morph spring
};

// What a tap on `target` does; a control's tap never also runs the content's.
[[nodiscard]] TapResult tap(Target target, Flags flags);

// Which hover flags a pointer position sets; controls that are not shown keep their flag.
struct Hover {
    bool cover = false;
    bool glyph = false;
    bool grabber = false;
    friend bool operator==(const Hover &, const Hover &) = default;
};

// `point` is none when the pointer left the pill's window.
[[nodiscard]] Hover hover(const Frames &frames, std::optional<QPointF> point, Hover previous);

} // namespace PillControls
