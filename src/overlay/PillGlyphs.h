#pragma once

#include <QList>
#include <QPainterPath>
#include <QRectF>

#include <array>

class QPainter;

// The pill's own glyphs: a waveform of vertical bars, a play triangle and a pause pair.
namespace PillGlyphs {

inline constexpr int waveformBarCount = 5;

// One path per bar, leading to trailing, filling `frame` (drawn in a 16 x 16 frame).
[[nodiscard]] std::array<QPainterPath, waveformBarCount> waveformBars(const QRectF &frame);
// Scaled to fit `frame` with their own aspect ratio, centred in it.
[[nodiscard]] QPainterPath playTriangle(const QRectF &frame);
[[nodiscard]] QPainterPath pausePair(const QRectF &frame);

// The waveform's looping highlight while playing: one bar after another lights up, the one
// before it still half lit, then a short rest. It changes only from one step to the next, so
// the glyph repaints a few times a second. Pure in `seconds`: a test feeds it times, the view
// passes its own clock.
class WaveformEffect
{
public:
    static constexpr double stepSeconds = 0.2;
    static constexpr double dimLevel = 0.35; // a bar that is not lit, relative to the glyph
    static constexpr double trailLevel = 0.6; // the bar lit one step before
    static constexpr int steps = waveformBarCount + 1; // one step of rest
    static constexpr double cycleSeconds = stepSeconds * steps;

    // Each bar's opacity relative to the glyph's own, in [dimLevel, 1].
    [[nodiscard]] static std::array<double, waveformBarCount> barLevels(double seconds);
    // How long the levels of `seconds` stay as they are.
    [[nodiscard]] static double secondsToNextStep(double seconds);
};

// The play-state glyph in its 16 x 16 frame: the waveform (0.9 and animated while playing, 0.4
// and still while paused), or under the pointer the pause (playing) or play (paused) symbol in
// 10 x 16, white at 0.8, 0.2 to the leading side.
void paint(
    QPainter &painter, const QRectF &frame, bool isPlaying, bool hovered, double effectSeconds);

} // namespace PillGlyphs
