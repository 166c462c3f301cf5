#include "overlay/PillAnimator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {
// One 8-bit level of an opacity. The shadow's amount moves its opacity by half that and its
// offset by a tenth of a point for each level, less than a quarter pixel.
constexpr double levelEpsilon = 1.0 / 255;
// The painter draws a line at 0.8 of its size at phase 0 and whole at 1.
constexpr double lineGrowth = 0.2;
} // namespace

PillAnimator::PillAnimator()
    : m_width(0, m_quarterPixel)
    , m_height(0, m_quarterPixel)
    , m_scale(1)
    , m_shadow(0, levelEpsilon)
    , m_defaultOpacity(1, levelEpsilon)
    , m_artOpacity(0, levelEpsilon)
    , m_grabberOpacity(0, levelEpsilon)
    , m_grabberY(0, m_quarterPixel)
    , m_grabberFill(PillMetrics::grabberFill, levelEpsilon)
    , m_artworkLeft(0, m_quarterPixel / 2)
    , m_artworkTop(0, m_quarterPixel)
    , m_artworkWidth(0, m_quarterPixel)
    , m_artworkHeight(0, m_quarterPixel)
    , m_artworkRadius(PillMetrics::artworkRadius, m_quarterPixel)
    , m_artworkScale(1)
    , m_artworkDegrees(0)
    , m_captionOpacity(0, levelEpsilon)
{
    updateEpsilons(m_target);
}

void PillAnimator::setDevicePixelRatio(double ratio)
{
    m_quarterPixel = 0.25 / std::max(ratio, 1.0);
    for (Spring *spring : { &m_width, &m_height, &m_grabberY, &m_artworkTop, &m_artworkWidth,
             &m_artworkHeight, &m_artworkRadius })
        spring->setEpsilon(m_quarterPixel);
    // The cover's left edge is counted from the pill's centre, which moves by half the width's
    // own rest: together they stay within a quarter pixel.
    m_artworkLeft.setEpsilon(m_quarterPixel / 2);
    updateEpsilons(m_target);
    for (QList<LineSpring> *lines : { &m_lines, &m_artLines })
        for (LineSpring &line : *lines)
            line.phase.setEpsilon(lineEpsilon(line.frame));
}

// The values that scale or turn what they move: their least visible change depends on how far
// from the centre of the motion the pixels lie.
void PillAnimator::updateEpsilons(const PillLayout &target)
{
    // The pill scales about its top centre.
    const double pillReach = std::max({ 1.0, target.size.width() / 2, target.size.height() });
    m_scale.setEpsilon(m_quarterPixel / pillReach);
    // The cover scales and turns about its centre.
    const QSizeF cover = target.artwork.frame.size() * std::max(1.0, target.artwork.scale);
    const double coverReach = std::max(1.0, std::hypot(cover.width(), cover.height()) / 2);
    m_artworkScale.setEpsilon(m_quarterPixel / coverReach);
    m_artworkDegrees.setEpsilon(m_quarterPixel / coverReach * 180 / std::numbers::pi);
}

// A line's phase fades it and grows it by a fifth of its size about its centre.
double PillAnimator::lineEpsilon(const QRectF &frame) const
{
    return std::min(levelEpsilon, lineExtentEpsilon(frame));
}

// The least change of a line's phase that moves its ends by a quarter of a device pixel.
double PillAnimator::lineExtentEpsilon(const QRectF &frame) const
{
    const double reach = lineGrowth * std::max({ 1.0, frame.width(), frame.height() }) / 2;
    return m_quarterPixel / reach;
}

// A line is drawn at opacity clamp(phase, 0, 1) and a size that follows the phase unclamped, and
// not at all at a phase of 0 or less: above 1 only its size shows, below 0 nothing does.
bool PillAnimator::lineChanged(const LineSpring &line, bool restShowsExactly) const
{
    // A line on its way in shows nothing before its phase passes 0.
    if (!line.presentedPhase)
        return line.phase.value() > 0 || !line.phase.isMoving();
    const double now = line.phase.value();
    const double shown = *line.presentedPhase;
    if (now == shown)
        return false;
    // Where a line comes to rest shows exactly.
    if (restShowsExactly && !line.phase.isMoving())
        return true;
    if (now <= 0 && shown <= 0)
        return false;
    if (std::abs(std::clamp(now, 0.0, 1.0) - std::clamp(shown, 0.0, 1.0)) >= levelEpsilon)
        return true;
    return now > 0 && shown > 0 && std::abs(now - shown) >= lineExtentEpsilon(line.frame);
}

namespace {
// How high above 0 a spring bound for 0 still rises, from at or below it: the peak of its next
// swing, later ones being lower.
double highestAhead(const SpringAnimation &animation, double x0, double v0)
{
    const double z = animation.dampingFraction;
    if (z >= 1)
        return Spring::reach(animation, x0, v0);
    // x(t) = A e^(-s t) cos(wd t - p): the next rise above 0 peaks where tan(wd t - p) = -s / wd.
    const double w0 = 2 * std::numbers::pi / animation.response;
    const double s = z * w0;
    const double wd = w0 * std::sqrt(1 - z * z);
    const double b = (v0 + s * x0) / wd;
    const double amplitude = std::hypot(x0, b);
    const double peak = -std::atan(s / wd);
    const double turn = std::fmod(peak + std::atan2(b, x0), 2 * std::numbers::pi);
    const double t = (turn < 0 ? turn + 2 * std::numbers::pi : turn) / wd;
    return amplitude * std::exp(-s * t) * std::cos(peak);
}
} // namespace

// A leaving line is done once it rests, or once it is out of sight and cannot come back into it.
bool PillAnimator::lineIsDone(const LineSpring &line)
{
    if (!line.leaving)
        return false;
    const Spring &phase = line.phase;
    if (!phase.isMoving())
        return true;
    return phase.value() <= 0
        && highestAhead(line.animation, phase.value() - phase.target(), phase.velocity())
        < phase.epsilon();
}

// Only a line that was drawn when last on screen needs a frame to take it away.
void PillAnimator::removeDoneLines(QList<LineSpring> &lines)
{
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!lineIsDone(lines.at(i)))
            continue;
        const std::optional<double> shown = lines.at(i).presentedPhase;
        if (shown && *shown > 0)
            m_lineRemoved = true;
        lines.removeAt(i);
    }
}

template<typename Self> auto PillAnimator::springsOf(Self &self)
{
    return std::array<decltype(&self.m_width), springCount> { &self.m_width, &self.m_height,
        &self.m_scale, &self.m_shadow, &self.m_defaultOpacity, &self.m_artOpacity,
        &self.m_grabberOpacity, &self.m_grabberY, &self.m_grabberFill, &self.m_artworkLeft,
        &self.m_artworkTop, &self.m_artworkWidth, &self.m_artworkHeight, &self.m_artworkRadius,
        &self.m_artworkScale, &self.m_artworkDegrees, &self.m_captionOpacity };
}

void PillAnimator::setTarget(
    const PillLayout &target, const QString &lineText, const SpringAnimation *animation)
{
    // The very first layout is where the pill starts, not somewhere it moves to.
    const SpringAnimation *anim = m_hasTarget ? animation : nullptr;
    m_hasTarget = true;
    m_target = target;
    updateEpsilons(target);

    auto retarget = [anim](Spring &spring, double value) {
        if (spring.target() != value)
            spring.moveTo(value, anim);
    };
    retarget(m_width, target.size.width());
    retarget(m_height, target.size.height());
    retarget(m_scale, target.scale);
    retarget(m_shadow, target.shadow);
    retarget(m_defaultOpacity, target.defaultContentOpacity);
    retarget(m_artOpacity, target.artContentOpacity);

    if (target.grabber) {
        m_grabberFrame = *target.grabber;
        if (m_grabberOpacity.target() == 0 && m_grabberOpacity.value() <= 0)
            m_grabberY.setValue(target.grabber->y());
        retarget(m_grabberY, target.grabber->y());
    }
    retarget(m_grabberOpacity, target.grabber ? 1 : 0);
    retarget(m_grabberFill, target.grabberFill);

    const ArtworkPlacement &artwork = target.artwork;
    retarget(m_artworkLeft, artwork.frame.left() - target.size.width() / 2);
    retarget(m_artworkTop, artwork.frame.top());
    retarget(m_artworkWidth, artwork.frame.width());
    retarget(m_artworkHeight, artwork.frame.height());
    retarget(m_artworkRadius, artwork.radius);
    retarget(m_artworkScale, artwork.scale);
    retarget(m_artworkDegrees, artwork.degrees);
    retarget(m_captionOpacity, artwork.captionOpacity);
    retargetArtLine(target, lineText, anim);

    // The line is identified by its text: another text replaces the layer instead of
    // changing it.
    LineSpring *live = nullptr;
    for (LineSpring &line : m_lines)
        if (!line.leaving)
            live = &line;
    const bool keepLive = live && target.line && live->text == lineText;
    if (live && !keepLive) {
        live->leaving = true;
        if (anim)
            live->animation = *anim;
        live->phase.moveTo(0, anim);
    }
    if (keepLive) {
        live->frame.setSize(target.line->size());
        live->frame.moveTop(target.line->top());
    } else if (target.line) {
        LineSpring line { lineText, *target.line, Spring(anim ? 0 : 1, lineEpsilon(*target.line)),
            false };
        line.phase.moveTo(1, anim);
        m_lines.append(line);
    }
    removeDoneLines(m_lines);
    updateFrame();
}

void PillAnimator::advance(double seconds)
{
    for (Spring *spring : springsOf(*this))
        spring->advance(seconds);
    for (QList<LineSpring> *lines : { &m_lines, &m_artLines }) {
        for (LineSpring &line : *lines)
            line.phase.advance(seconds);
        removeDoneLines(*lines);
    }
    updateFrame();
}

void PillAnimator::settle()
{
    for (Spring *spring : springsOf(*this))
        spring->settle();
    for (QList<LineSpring> *lines : { &m_lines, &m_artLines }) {
        if (lines->removeIf([](const LineSpring &line) { return line.leaving; }) > 0)
            m_lineRemoved = true;
        for (LineSpring &line : *lines)
            line.phase.settle();
    }
    updateFrame();
}

bool PillAnimator::isMoving() const
{
    for (const Spring *spring : springsOf(*this))
        if (spring->isMoving())
            return true;
    auto moving = [](const LineSpring &line) { return line.phase.isMoving(); };
    return std::any_of(m_lines.cbegin(), m_lines.cend(), moving)
        || std::any_of(m_artLines.cbegin(), m_artLines.cend(), moving);
}

void PillAnimator::markPresented()
{
    const auto springs = springsOf(*this);
    for (size_t i = 0; i < springs.size(); ++i)
        m_presented[i] = springs[i]->value();
    for (QList<LineSpring> *lines : { &m_lines, &m_artLines })
        for (LineSpring &line : *lines)
            line.presentedPhase = line.phase.value();
    m_lineRemoved = false;
}

int PillAnimator::framesWithoutVisibleChange(double frameSeconds, int most) const
{
    // The springs' curves are closed forms: a copy stepped ahead lands where the frames will.
    PillAnimator ahead = *this;
    for (int frames = 0; frames < most; ++frames) {
        ahead.advance(frameSeconds);
        if (!ahead.isMoving() || ahead.changedSincePresented())
            return frames;
    }
    return most;
}

bool PillAnimator::restsUnseen(double frameSeconds, int most) const
{
    PillAnimator ahead = *this;
    // Measured against what the frame shows now.
    ahead.markPresented();
    for (int frames = 0; frames < most; ++frames) {
        ahead.advance(frameSeconds);
        if (ahead.changedVisibly(false))
            return false;
        if (!ahead.isMoving())
            return true;
    }
    return false;
}

bool PillAnimator::changedSincePresented() const
{
    return changedVisibly(true);
}

bool PillAnimator::changedVisibly(bool restShowsExactly) const
{
    if (m_lineRemoved)
        return true;
    const auto springs = springsOf(*this);
    for (size_t i = 0; i < springs.size(); ++i)
        if (std::abs(springs[i]->value() - m_presented[i]) >= springs[i]->epsilon())
            return true;
    auto changed = [&](const LineSpring &line) { return lineChanged(line, restShowsExactly); };
    return std::any_of(m_lines.cbegin(), m_lines.cend(), changed)
        || std::any_of(m_artLines.cbegin(), m_artLines.cend(), changed);
}

void PillAnimator::retargetArtLine(
    const PillLayout &target, const QString &lineText, const SpringAnimation *animation)
{
    // The line comes and goes with the art content's own fade; only a new text while the art
    // state is open replaces it with the line's transition.
    if (!target.artExpanded)
        return;
    const bool shown = m_artOpacity.value() > 0;
    LineSpring *live = nullptr;
    for (LineSpring &line : m_artLines)
        if (!line.leaving)
            live = &line;
    if (live && live->text == lineText) {
        live->frame = target.art.line;
        return;
    }
    const SpringAnimation *anim = shown && live ? animation : nullptr;
    if (!anim) {
        m_lineRemoved = m_lineRemoved || !m_artLines.isEmpty();
        m_artLines.clear();
    } else {
        live->leaving = true;
        live->animation = *anim;
        live->phase.moveTo(0, anim);
    }
    LineSpring line { lineText, target.art.line, Spring(anim ? 0 : 1, lineEpsilon(target.art.line)),
        false };
    line.phase.moveTo(1, anim);
    m_artLines.append(line);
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
    if (layout.grabber)
        layout.grabber = m_frame.grabberRect;
    layout.grabberFill = m_grabberFill.value();
    placeTopRow(layout);

    ArtworkPlacement &artwork = layout.artwork;
    artwork.frame = QRectF(m_artworkLeft.value() + layout.size.width() / 2, m_artworkTop.value(),
        std::max(0.0, m_artworkWidth.value()), std::max(0.0, m_artworkHeight.value()));
    artwork.radius = std::max(0.0, m_artworkRadius.value());
    artwork.scale = m_artworkScale.value();
    artwork.degrees = m_artworkDegrees.value();
    artwork.captionOpacity = std::clamp(m_captionOpacity.value(), 0.0, 1.0);

    m_frame.artLines.clear();
    for (const LineSpring &line : m_artLines) {
        QRectF frame = line.frame;
        frame.moveLeft((layout.size.width() - frame.width()) / 2);
        m_frame.artLines.append({ line.text, frame, line.phase.value(), line.leaving });
    }

    m_frame.lines.clear();
    for (const LineSpring &line : m_lines) {
        QRectF frame = line.frame;
        frame.moveLeft((layout.size.width() - frame.width()) / 2);
        m_frame.lines.append({ line.text, frame, line.phase.value(), line.leaving });
    }
}
