#pragma once

#include <QList>
#include <QPainterPath>
#include <QRectF>

#include <array>

class QPainter;

// The pill's own glyphs: a waveform of vertical bars, a play triangle and a pause pair.
namespace PillGlyphs {

inline constexpr int WaveformBarCount = 5;

// One path per bar, leading to trailing, filling `frame` (drawn in a 16 x 16 frame).
[[nodiscard]] std::array<QPainterPath, WaveformBarCount> waveformBars(const QRectF &frame);
// Scaled to fit `frame` with their own aspect ratio, centred in it.
[[nodiscard]] QPainterPath playTriangle(const QRectF &frame);
[[nodiscard]] QPainterPath pausePair(const QRectF &frame);

// The waveform's looping highlight while playing: one bar after another lights up and dims
// again. Pure in `seconds` so that a test feeds it times; the view passes its own clock.
class WaveformEffect
{
public:
    static constexpr double StepSeconds = 0.2; // one bar's turn
    static constexpr double DimLevel = 0.35; // a bar that is not lit, relative to the glyph
    static constexpr double CycleSeconds = StepSeconds * (WaveformBarCount + 1); // with a rest

    // Each bar's opacity relative to the glyph's own, in [DimLevel, 1].
    [[nodiscard]] static std::array<double, WaveformBarCount> barLevels(double seconds);
};

// The play-state glyph in its 16 x 16 frame: the waveform (0.9 and animated while playing, 0.4
// and still while paused), or under the pointer the pause (playing) or play (paused) symbol in
// 10 x 16, white at 0.8, 0.2 to the leading side.
void paint(
    QPainter &painter, const QRectF &frame, bool isPlaying, bool hovered, double effectSeconds);

} // namespace PillGlyphs
