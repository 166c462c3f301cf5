/*
 * Builds the pill's small glyph as vector paths and paints it in white: waveform bars normally, a
 * pause or play symbol while hovered. The shapes are derived from the frame passed in, so they
 * scale with it. The waveform's motion is a pure function of elapsed seconds: stepAt turns the
 * time into a step, barLevels turns the step into one opacity per bar, and secondsToNextStep tells
 * how long that picture holds.
 */
#include "overlay/PillGlyphs.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace PillGlyphs {

namespace {

// Bar heights as fractions of the frame's height, leading to trailing.
constexpr std::array<double, waveformBarCount> barHeights { 0.38, 0.72, 1.0, 0.6, 0.3 };
constexpr double barWidth = 2.0 / 16.0; // of the frame's width
constexpr double playAspect = 10.0 / 12.0; // width over height
constexpr double pauseAspect = 9.0 / 12.0;

// The largest box of the given aspect that fits, centred in the frame. A 10 x 16 frame at 10:12
// would need a width of 13.3 for its full height, so the width limits it and the box is 10 x 12.
QRectF fitted(const QRectF &frame, double aspect)
{
    QSizeF size(frame.height() * aspect, frame.height());
    if (size.width() > frame.width())
        size = QSizeF(frame.width(), frame.width() / aspect);
    QRectF box(QPointF(), size);
    box.moveCenter(frame.center());
    return box;
}

} // namespace

std::array<QPainterPath, waveformBarCount> waveformBars(const QRectF &frame)
{
    std::array<QPainterPath, waveformBarCount> bars;
    const double width = frame.width() * barWidth;
    // The gaps share what the bars leave, so the outer bars touch the frame's edges: at a width of
    // 16, five bars of 2 leave four gaps of 1.5.
    const double gap = (frame.width() - waveformBarCount * width) / (waveformBarCount - 1);
    for (int i = 0; i < waveformBarCount; ++i) {
        const double height = frame.height() * barHeights.at(i);
        const QRectF bar(
            frame.left() + i * (width + gap), frame.center().y() - height / 2, width, height);
        bars.at(i).addRoundedRect(bar, width / 2, width / 2);
    }
    return bars;
}

QPainterPath playTriangle(const QRectF &frame)
{
    const QRectF box = fitted(frame, playAspect);
    // Slightly softened corners, so the small triangle does not look sharp-edged when scaled.
    const double r = box.width() * 0.08;
    QPainterPath path;
    path.moveTo(box.left(), box.top() + r);
    // Each curve has the sharp corner as its control point, so the rounded outline stays inside
    // the box.
    path.quadTo(box.left(), box.top(), box.left() + r, box.top() + r * 0.6);
    path.lineTo(box.right() - r, box.center().y() - r * 0.6);
    path.quadTo(box.right(), box.center().y(), box.right() - r, box.center().y() + r * 0.6);
    path.lineTo(box.left() + r, box.bottom() - r * 0.6);
    path.quadTo(box.left(), box.bottom(), box.left(), box.bottom() - r);
    path.closeSubpath();
    return path;
}

QPainterPath pausePair(const QRectF &frame)
{
    const QRectF box = fitted(frame, pauseAspect);
    // Two bars of 34% leave a gap of 32% between them.
    const double bar = box.width() * 0.34;
    const double r = bar * 0.25;
    QPainterPath path;
    path.addRoundedRect(QRectF(box.left(), box.top(), bar, box.height()), r, r);
    path.addRoundedRect(QRectF(box.right() - bar, box.top(), bar, box.height()), r, r);
    return path;
}

namespace {

int stepAt(double seconds)
{
    const double t = std::fmod(std::max(seconds, 0.0), WaveformEffect::cycleSeconds);
    // The cap keeps the result a valid step if rounding, or a cycle longer than its steps, carries
    // the quotient past the last one.
    return std::min(int(t / WaveformEffect::stepSeconds), WaveformEffect::steps - 1);
}

} // namespace

std::array<double, waveformBarCount> WaveformEffect::barLevels(double seconds)
{
    const int step = stepAt(seconds);
    std::array<double, waveformBarCount> levels {};
    // The bar before the lit one trails it. At step 0 no bar trails, as the trail does not wrap
    // round to the last bar.
    for (int i = 0; i < waveformBarCount; ++i)
        levels.at(i) = i == step ? 1.0 : i == step - 1 ? trailLevel : dimLevel;
    return levels;
}

double WaveformEffect::secondsToNextStep(double seconds)
{
    const double t = std::max(seconds, 0.0);
    // Exactly on a boundary this gives a whole step, not zero: 2 steps in, the wait is 1 step;
    // 2.25 steps in, it is 0.75.
    return (std::floor(t / stepSeconds) + 1) * stepSeconds - t;
}

void paint(
    QPainter &painter, const QRectF &frame, bool isPlaying, bool hovered, double effectSeconds)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (hovered) {
        const QRectF symbol
            = QRectF(0, 0, 10, 16).translated(frame.center() - QPointF(5, 8) + QPointF(-0.2, 0));
        painter.setOpacity(painter.opacity() * 0.8);
        painter.fillPath(isPlaying ? pausePair(symbol) : playTriangle(symbol), Qt::white);
    } else {
        const auto bars = waveformBars(frame);
        // Read once before the loop, because setOpacity replaces the painter's value and reading
        // it back for each bar would compound the levels. Multiplying by the incoming opacity lets
        // a fade set by the caller carry through.
        const double base = painter.opacity() * (isPlaying ? 0.9 : 0.4);
        const auto levels = isPlaying ? WaveformEffect::barLevels(effectSeconds)
                                      : std::array<double, waveformBarCount> { 1, 1, 1, 1, 1 };
        for (int i = 0; i < waveformBarCount; ++i) {
            painter.setOpacity(base * levels.at(i));
            painter.fillPath(bars.at(i), Qt::white);
        }
    }
    painter.restore();
}

} // namespace PillGlyphs
