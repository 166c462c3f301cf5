#include "overlay/PillAnimator.h"

#include <algorithm>

namespace {
constexpr double pointEpsilon = 0.01;
constexpr double unitEpsilon = 1e-3;
constexpr double scaleEpsilon = 1e-4;
} // namespace

PillAnimator::PillAnimator()
    : m_width(0, pointEpsilon)
    , m_height(0, pointEpsilon)
    , m_scale(1, scaleEpsilon)
    , m_shadow(0, unitEpsilon)
    , m_defaultOpacity(1, unitEpsilon)
    , m_artOpacity(0, unitEpsilon)
    , m_grabberOpacity(0, unitEpsilon)
    , m_grabberY(0, pointEpsilon)
{
}

void PillAnimator::setTarget(
    const PillLayout &target, const QString &lineText, const SpringAnimation *animation)
{
    // The very first layout is where the pill starts, not somewhere it moves to.
    const SpringAnimation *anim = m_hasTarget ? animation : nullptr;
    m_hasTarget = true;
    m_target = target;

    auto retarget = [anim](Spring &spring, double value) {
        if (spring.target() != value) {
            spring.moveTo(value, anim);
        }
    };
    retarget(m_width, target.size.width());
    retarget(m_height, target.size.height());
    retarget(m_scale, target.scale);
    retarget(m_shadow, target.shadow);
    retarget(m_defaultOpacity, target.defaultContentOpacity);
    retarget(m_artOpacity, target.artContentOpacity);

    if (target.grabber) {
        m_grabberFrame = *target.grabber;
        if (m_grabberOpacity.target() == 0 && m_grabberOpacity.value() <= 0) {
            m_grabberY.setValue(target.grabber->y());
        }
        retarget(m_grabberY, target.grabber->y());
    }
    retarget(m_grabberOpacity, target.grabber ? 1 : 0);

    // The line is identified by its text: another text replaces the layer instead of
    // changing it.
    LineSpring *live = nullptr;
    for (LineSpring &line : m_lines) {
        if (!line.leaving) {
            live = &line;
        }
    }
    const bool keepLive = live && target.line && live->text == lineText;
    if (live && !keepLive) {
        live->leaving = true;
        live->phase.moveTo(0, anim);
    }
    if (keepLive) {
        live->frame.setSize(target.line->size());
        live->frame.moveTop(target.line->top());
    } else if (target.line) {
        LineSpring line { lineText, *target.line, Spring(anim ? 0 : 1, unitEpsilon), false };
        line.phase.moveTo(1, anim);
        m_lines.append(line);
    }
    m_lines.removeIf([](const LineSpring &line) { return line.leaving && !line.phase.isMoving(); });
    updateFrame();
}

void PillAnimator::advance(double seconds)
{
    for (Spring *spring : { &m_width, &m_height, &m_scale, &m_shadow, &m_defaultOpacity,
             &m_artOpacity, &m_grabberOpacity, &m_grabberY }) {
        spring->advance(seconds);
    }
    for (LineSpring &line : m_lines) {
        line.phase.advance(seconds);
    }
    m_lines.removeIf([](const LineSpring &line) { return line.leaving && !line.phase.isMoving(); });
    updateFrame();
}

void PillAnimator::settle()
{
    for (Spring *spring : { &m_width, &m_height, &m_scale, &m_shadow, &m_defaultOpacity,
             &m_artOpacity, &m_grabberOpacity, &m_grabberY }) {
        spring->settle();
    }
    m_lines.removeIf([](const LineSpring &line) { return line.leaving; });
    for (LineSpring &line : m_lines) {
        line.phase.settle();
    }
    updateFrame();
}

bool PillAnimator::isMoving() const
{
    for (const Spring *spring : { &m_width, &m_height, &m_scale, &m_shadow, &m_defaultOpacity,
             &m_artOpacity, &m_grabberOpacity, &m_grabberY }) {
        if (spring->isMoving()) {
            return true;
        }
    }
    return std::any_of(m_lines.cbegin(), m_lines.cend(),
        [](const LineSpring &line) { return line.phase.isMoving(); });
}

void PillAnimator::updateFrame()
{
    PillLayout &layout = m_frame.layout;
    layout = m_target;
    layout.size = QSizeF(m_width.value(), m_height.value());
    layout.scale = m_scale.value();
    layout.shadow = m_shadow.value();
    layout.defaultContentOpacity = m_defaultOpacity.value();
    layout.artContentOpacity = m_artOpacity.value();

    m_frame.grabberOpacity = std::clamp(m_grabberOpacity.value(), 0.0, 1.0);
    m_frame.grabberRect = m_grabberFrame;
    m_frame.grabberRect.moveTop(m_grabberY.value());
    m_frame.grabberRect.moveLeft((layout.size.width() - m_grabberFrame.width()) / 2);
    if (layout.grabber) {
        layout.grabber = m_frame.grabberRect;
    }
    placeTopRow(layout);

    m_frame.lines.clear();
    for (const LineSpring &line : m_lines) {
        QRectF frame = line.frame;
        frame.moveLeft((layout.size.width() - frame.width()) / 2);
        m_frame.lines.append({ line.text, frame, line.phase.value(), line.leaving });
    }
}
