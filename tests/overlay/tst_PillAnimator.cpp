/*
 * Drives a PillAnimator by hand through small time steps and checks the frames it yields on the
 * way to a target layout and at rest. Targets come from the real layoutPill(), so expected sizes
 * such as 272 by 61 follow its rules for the inputs given here. A test sets a first target, sets a
 * second with or without a spring, then calls advance() and reads frame(). The helpers before the
 * class model what a viewer could tell apart, which gives the tests a measure independent of
 * changedSincePresented(), restsUnseen() and framesWithoutVisibleChange().
 */
#include "overlay/PillAnimator.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Inputs not set here keep the defaults of PillLayoutInput. The line's width is the one measure
// the tests vary; 120 gives a pill 272 wide, while 300 gives one of 340.
PillLayout layout(bool minimized, bool hovered, double lineWidth = 120)
{
    PillLayoutInput in;
    in.isMinimized = minimized;
    in.hovered = hovered;
    in.lineSize = QSizeF(lineWidth, 16);
    return layoutPill(in);
}

// The art line's height of 18 goes into both artLineSize and artContentSize(), and the two must
// agree for the placement expected in the art line test to hold.
PillLayout artLayout(bool artExpanded, bool coverHovered = false, double lineWidth = 120)
{
    PillLayoutInput in;
    in.isArtExpanded = artExpanded;
    in.coverHovered = coverHovered;
    in.lineSize = QSizeF(lineWidth, 16);
    in.artLineSize = QSizeF(lineWidth, 18);
    in.artContentSize = artContentSize(18);
    return layoutPill(in);
}

// An absolute tolerance, with the bound included. QCOMPARE on doubles is relative, which is too
// strict for two values that move separately and need only agree to a fraction of a pixel.
bool near(double a, double b, double within = 0.05)
{
    return std::abs(a - b) <= within;
}

// Advances in whole frames, so the time run is rounded up: 0.02 seconds takes two steps, as t is 0
// and then about 0.0167 before it passes the limit. Small steps also let the animator go through
// its in-between states as it would on screen.
void runFor(PillAnimator &animator, double seconds)
{
    for (double t = 0; t < seconds; t += 1.0 / 60)
        animator.advance(1.0 / 60);
}

// What the painter makes of a line layer: nothing at a phase of 0 or less, else the phase's
// opacity clamped to 1 and a size of 0.8 + 0.2 * phase about the frame's centre.
struct ShownLine {
    bool drawn;
    double opacity;
    // From the centre to the far end, in device pixels.
    double reach;
};

// For a frame 250 wide at ratio 2, the reach is 200 at phase 0, 225 at phase 0.5 and 250 at phase
// 1. Above 1 the opacity stays clamped while the reach goes on growing, so an overshoot shows in
// size only.
ShownLine shownLine(const PillLineLayer &line, double ratio)
{
    // The longer side decides, since the ends of that side travel furthest for a given change of
    // scale. The floor of 1 keeps an empty frame from giving a reach of 0.
    const double size = std::max({ 1.0, line.frame.width(), line.frame.height() });
    return { line.phase > 0, std::clamp(line.phase, 0.0, 1.0),
        (0.8 + 0.2 * line.phase) * size / 2 * ratio };
}

// An 8-bit level of opacity, or a quarter of a device pixel at the line's ends.
bool differsVisibly(const ShownLine &a, const ShownLine &b)
{
    // Two undrawn lines look alike however far their phases differ, so a swing below 0 never
    // counts as a change.
    if (!a.drawn && !b.drawn)
        return false;
    // Which limit bites first depends on width. A phase step d moves the ends by 0.1 * size *
    // ratio * d: at 250 and ratio 1 a quarter pixel takes 0.01, more than the 1/255 of opacity,
    // but at 1000 and ratio 2 it takes only 0.00125.
    const bool faded = std::abs(a.opacity - b.opacity) >= 1.0 / 255;
    return faded || (a.drawn && b.drawn && std::abs(a.reach - b.reach) >= 0.25);
}

// Matches on text and on leaving together, since an outgoing and an incoming layer can be present
// at once. A layer that turns from shown to leaving therefore counts as a different one. The
// pointer refers into the given list and is valid only as long as that list is.
const PillLineLayer *sameLayer(const QList<PillLineLayer> &lines, const PillLineLayer &line)
{
    for (const PillLineLayer &other : lines)
        if (other.text == line.text && other.leaving == line.leaving)
            return &other;
    return nullptr;
}

// Whether a line of `now` looks other than on `shown`, came, went while drawn, or came to rest.
QString visibleLineChange(const PillFrame &shown, const PillFrame &now, double ratio)
{
    // Returns the first change found as text for the failure message, and an empty string when
    // nothing visible changed. A layer new to the list counts even at phase 0, before it is drawn.
    for (const PillLineLayer &line : now.lines) {
        const PillLineLayer *before = sameLayer(shown.lines, line);
        if (!before)
            return u"%1 came"_s.arg(line.text);
        // Compared exactly, not by visible difference: a step from 0.999 to 1 is below both limits
        // but still has to be presented, because a line at rest is drawn differently from one in
        // motion.
        if (line.phase == 1 && before->phase != 1)
            return u"%1 came to rest"_s.arg(line.text);
        if (differsVisibly(shownLine(*before, ratio), shownLine(line, ratio)))
            return u"%1 moved from %2 to %3"_s.arg(line.text).arg(before->phase).arg(line.phase);
    }
    // The first loop sees only layers still in the new frame, so layers that vanished need this
    // second pass. One last shown at phase 0 or less was not drawn, and its going is no change.
    for (const PillLineLayer &line : shown.lines)
        if (!sameLayer(now.lines, line) && line.phase > 0)
            return u"%1 went while drawn"_s.arg(line.text);
    return {};
}

// The frames the animation ran through, and how many of them went to the screen. Both stay 0 when
// presentAnimation() reports a failure.
struct Presented {
    int frames = 0;
    int presented = 0;
};

// Runs the animation to its end at 60 frames a second, presenting what changedSincePresented()
// asks for, and fails where a frame left out would differ visibly in its lines from the screen.
Presented presentAnimation(PillAnimator &animator, double ratio)
{
    Presented count;
    animator.markPresented();
    // A copy, because it must keep what the screen shows while the animator moves on. Marking the
    // frame as presented just before gives the animator the same starting point.
    PillFrame shown = animator.frame();
    // The cap of 600 frames is 10 seconds at this rate, so springs that never rest end the loop
    // instead of hanging the test. The caller then checks that the line did reach phase 1.
    while (animator.isMoving() && count.frames < 600) {
        animator.advance(1.0 / 60);
        ++count.frames;
        const PillFrame &now = animator.frame();
        const bool changed = animator.changedSincePresented();
        // Compared with the last frame presented, not the previous one, so that several steps too
        // small to see cannot add up to a visible jump unnoticed.
        const QString change = visibleLineChange(shown, now, ratio);
        if (!change.isEmpty() && !changed) {
            qWarning("frame %d left out: %s", count.frames, qPrintable(change));
            // QVERIFY returns from a void function and cannot be used here, so failure is passed
            // on as zero frames, which the caller checks for.
            return {};
        }
        // The frame at rest shows whatever it holds.
        if (changed || !animator.isMoving()) {
            animator.markPresented();
            shown = now;
            ++count.presented;
        }
    }
    return count;
}

} // namespace

// Each slot builds its own animator, so the tests share no state and can run in any order. Slots
// ending in _data supply the rows for the slot of the same name.
class tst_PillAnimator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstLayoutIsWhereThePillStarts()
    {
        PillAnimator animator;
        // A spring is passed on purpose: with nothing shown before, there is nothing to move from,
        // and the animator must start at rest on the target regardless.
        animator.setTarget(layout(false, false), u"one"_s, &PillSprings::morph);
        QVERIFY(!animator.isMoving());
        QCOMPARE(animator.frame().layout.size, QSizeF(272, 61));
        QCOMPARE(animator.frame().lines.size(), 1);
        QCOMPARE(animator.frame().lines.first().phase, 1.0);
    }

    void hoverGrowsWithItsSpring()
    {
        PillAnimator animator;
        animator.setTarget(layout(false, false), u"one"_s, nullptr);
        animator.setTarget(layout(false, true), u"one"_s, &PillSprings::hoverSpring);
        QVERIFY(animator.isMoving());
        // Setting a target starts the springs but does not move the frame; the first change comes
        // with advance().
        QCOMPARE(animator.frame().layout.scale, 1.0);
        animator.advance(0.05);
        const PillFrame &mid = animator.frame();
        QVERIFY(mid.layout.scale > 1.0 && mid.layout.scale < 1.03);
        QVERIFY(mid.layout.shadow > 0 && mid.layout.shadow < 1);
        QVERIFY(mid.layout.size.height() > 61 && mid.layout.size.height() < 76);
        QVERIFY(mid.grabberOpacity > 0 && mid.grabberOpacity < 1);
        // The same line keeps its layer: no transition.
        QCOMPARE(mid.lines.size(), 1);
        QCOMPARE(mid.lines.first().phase, 1.0);
        // Three seconds is meant to be ample for the springs to rest, so the values below are the
        // target's own and no longer lie between two limits.
        runFor(animator, 3);
        QVERIFY(!animator.isMoving());
        QCOMPARE(animator.frame().layout.scale, 1.03);
        QCOMPARE(animator.frame().layout.size, QSizeF(272, 76));
    }

    void anotherLineReplacesTheLayer()
    {
        PillAnimator animator;
        animator.setTarget(layout(false, false), u"one"_s, nullptr);
        animator.setTarget(layout(false, false, 300), u"a much longer line"_s, &PillSprings::morph);
        QVERIFY(animator.isMoving());
        const QList<PillLineLayer> &lines = animator.frame().lines;
        // The outgoing layer comes first and the incoming one after it, and the checks below rely
        // on these positions. The incoming one starts at phase 0, while the other falls from 1.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).text, u"one"_s);
        QVERIFY(lines.at(0).leaving);
        QCOMPARE(lines.at(1).phase, 0.0);
        animator.advance(0.1);
        QVERIFY(animator.frame().lines.at(0).phase < 1);
        QVERIFY(animator.frame().lines.at(1).phase > 0);
        QVERIFY(animator.frame().layout.size.width() > 272);
        // 340 is the width that a line of 300 gives. The upper limit shows that the pill is still
        // widening after a tenth of a second.
        QVERIFY(animator.frame().layout.size.width() < 340);
        // Each layer stays centred in the pill as it widens.
        for (const PillLineLayer &line : animator.frame().lines)
            QCOMPARE(line.frame.center().x(), animator.frame().layout.size.width() / 2);
        runFor(animator, 3);
        QCOMPARE(animator.frame().lines.size(), 1);
        QCOMPARE(animator.frame().lines.first().text, u"a much longer line"_s);
        QCOMPARE(animator.frame().layout.size.width(), 340.0);
    }

    void framesThatShowNoChangeAreLeftOut()
    {
        PillAnimator animator;
        // The ratio sets how fine a movement counts as visible, so it is set before the first
        // target. At 1, a quarter of a device pixel is also a quarter of a layout unit.
        animator.setDevicePixelRatio(1);
        animator.setTarget(layout(false, false), u"one"_s, nullptr);
        animator.setTarget(layout(false, false, 300), u"a much longer line"_s, &PillSprings::morph);
        // A new line is a change of its own.
        QVERIFY(animator.changedSincePresented());
        animator.markPresented();
        QVERIFY(!animator.changedSincePresented());
        PillFrame shown = animator.frame();
        int frames = 0;
        int presented = 0;
        while (animator.isMoving()) {
            animator.advance(1.0 / 60);
            ++frames;
            const PillFrame &now = animator.frame();
            // A presented frame becomes the new reference and needs no further check. The checks
            // below are for the frames left out.
            if (animator.changedSincePresented()) {
                animator.markPresented();
                shown = now;
                ++presented;
                continue;
            }
            // Less than a quarter of a pixel and an 8-bit level from what is on screen.
            QVERIFY(std::abs(now.layout.size.width() - shown.layout.size.width()) < 0.25);
            QVERIFY2(visibleLineChange(shown, now, 1).isEmpty(),
                qPrintable(visibleLineChange(shown, now, 1)));
        }
        // Without this, an animator that asked for each frame to be presented would pass all the
        // checks above.
        QVERIFY(presented < frames);
        // The frame at rest is the target, whatever was shown before it.
        QCOMPARE(animator.frame().layout.size.width(), 340.0);
        QCOMPARE(animator.frame().lines.size(), 1);
    }

    // The last column caps the frames that may be presented. It rises with ratio and width, as the
    // same change of phase then moves the line's ends over more device pixels: 20 for a line of
    // 250 at ratio 1, 42 when widening to 1000 at ratio 2.
    void lineChangePresentsEveryVisibleStepAndNoMore_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("fromWidth");
        QTest::addColumn<double>("toWidth");
        QTest::addColumn<int>("mostFrames");
        QTest::newRow("same width, ratio 1") << 1.0 << 250.0 << 250.0 << 20;
        QTest::newRow("same width, ratio 2") << 2.0 << 250.0 << 250.0 << 23;
        QTest::newRow("a little wider, ratio 1") << 1.0 << 240.0 << 262.0 << 20;
        QTest::newRow("short to long, ratio 2") << 2.0 << 120.0 << 420.0 << 35;
        QTest::newRow("widest, ratio 2") << 2.0 << 200.0 << 1000.0 << 42;
    }

    // Tests from two sides: presentAnimation() fails if a visible step is skipped, and the row's
    // cap fails if too many steps are presented. Loosening one side alone would let the animator
    // drift towards presenting too little or too much.
    void lineChangePresentsEveryVisibleStepAndNoMore()
    {
        QFETCH(double, ratio);
        QFETCH(double, fromWidth);
        QFETCH(double, toWidth);
        QFETCH(int, mostFrames);
        PillAnimator animator;
        animator.setDevicePixelRatio(ratio);
        animator.setTarget(layout(false, false, fromWidth), u"one"_s, nullptr);
        animator.setTarget(layout(false, false, toWidth), u"two"_s, &PillSprings::morph);
        const Presented count = presentAnimation(animator, ratio);
        // Zero frames means either that a visible step was left out, as the warning explains, or
        // that no animation started.
        QVERIFY(count.frames > 0);
        QVERIFY2(count.presented <= mostFrames,
            qPrintable(u"%1 of %2 frames"_s.arg(count.presented).arg(count.frames)));
        QCOMPARE(animator.frame().lines.size(), 1);
        QCOMPARE(animator.frame().lines.first().phase, 1.0);
    }

    // The hover row covers a change in which the line keeps its layer and the pill itself moves,
    // so the forecast has to look at more than line phases.
    void framesWithoutVisibleChangeForetellsTheFrames_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("hover");
        QTest::newRow("line change, ratio 1") << 1.0 << false;
        QTest::newRow("line change, ratio 2") << 2.0 << false;
        QTest::newRow("hover, ratio 1") << 1.0 << true;
    }

    // The frames it says would show nothing do not, and the one after them does or ends the
    // animation: sleeping through them leaves out no visible step.
    void framesWithoutVisibleChangeForetellsTheFrames()
    {
        QFETCH(double, ratio);
        QFETCH(bool, hover);
        PillAnimator animator;
        animator.setDevicePixelRatio(ratio);
        animator.setTarget(layout(false, false, 250), u"one"_s, nullptr);
        if (hover)
            animator.setTarget(layout(false, true, 250), u"one"_s, &PillSprings::hoverSpring);
        else
            animator.setTarget(layout(false, false, 250), u"two"_s, &PillSprings::morph);
        animator.markPresented();
        constexpr double frame = 1.0 / 60;
        // The furthest the forecast may look ahead. An answer of 8 means only that no change was
        // found within 8 frames, which is why the check further down treats it apart.
        constexpr int most = 8;
        int quietFrames = 0;
        for (int guard = 0; animator.isMoving() && guard < 600; ++guard) {
            // Suppose the answer is 3: the next three steps must leave the pill moving and
            // unchanged, and the fourth must show something or end the animation. With 8, the
            // ninth step may be quiet as well.
            const int quiet = animator.framesWithoutVisibleChange(frame, most);
            for (int i = 0; i < quiet; ++i) {
                animator.advance(frame);
                QVERIFY(animator.isMoving());
                QVERIFY(!animator.changedSincePresented());
            }
            quietFrames += quiet;
            animator.advance(frame);
            const bool shows = animator.changedSincePresented() || !animator.isMoving();
            QVERIFY(shows || quiet == most);
            // Marked only when something showed, so that after a full run of quiet frames the
            // comparison still goes back to what is on screen.
            if (shows)
                animator.markPresented();
        }
        QVERIFY(!animator.isMoving());
        // A forecast of 0 each time would satisfy the loop, so at least one frame must have been
        // foretold as quiet.
        QVERIFY(quietFrames > 0);
    }

    // Where it says the rest of a line change would look like the frame now, every frame up to
    // the springs' rest does: ending the change there leaves out nothing visible.
    void restsUnseenOnlyWhereTheRestLooksTheSame_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::newRow("ratio 1") << 1.0;
        QTest::newRow("ratio 2") << 2.0;
    }

    // Steps through a line change until restsUnseen() first says yes, then checks that answer
    // against the frames that would have followed and against the settled frame.
    void restsUnseenOnlyWhereTheRestLooksTheSame()
    {
        QFETCH(double, ratio);
        constexpr double frame = 1.0 / 60;
        PillAnimator animator;
        animator.setDevicePixelRatio(ratio);
        animator.setTarget(layout(false, false, 250), u"one"_s, nullptr);
        animator.setTarget(layout(false, false, 250), u"two"_s, &PillSprings::morph);
        animator.markPresented();
        for (int guard = 0; animator.isMoving() && guard < 600; ++guard) {
            animator.advance(frame);
            if (!animator.restsUnseen(frame, 16)) {
                if (animator.changedSincePresented())
                    animator.markPresented();
                continue;
            }
            // Copied because settle() below replaces the animator's frame, and the comparison
            // needs the one from the moment of the answer.
            const PillFrame now = animator.frame();
            // A second animator in the same state runs on to its natural end, while the first
            // stays at the point of the answer, ready to be settled.
            PillAnimator plain = animator;
            int framesLeft = 0;
            while (plain.isMoving()) {
                plain.advance(frame);
                ++framesLeft;
                for (const PillLineLayer &line : plain.frame().lines) {
                    if (line.phase <= 0)
                        continue;
                    // A line still drawn later must already have its layer in the frame now, or
                    // stopping early would leave it out altogether.
                    const PillLineLayer *same = sameLayer(now.lines, line);
                    QVERIFY(same != nullptr);
                    QVERIFY2(!differsVisibly(shownLine(*same, ratio), shownLine(line, ratio)),
                        qPrintable(u"%1 frames on"_s.arg(framesLeft)));
                }
            }
            // The line at rest, drawn straight, against the frame now.
            animator.settle();
            QCOMPARE(animator.frame().lines.size(), 1);
            QVERIFY(!differsVisibly(
                shownLine(*sameLayer(now.lines, animator.frame().lines.first()), ratio),
                shownLine(animator.frame().lines.first(), ratio)));
            // At least one frame must remain, otherwise the answer came only when the springs had
            // finished and saved nothing.
            QVERIFY(framesLeft >= 1);
            return;
        }
        // Reached when the springs rest, or 600 frames pass, without a single yes. An animator
        // that always answered no would otherwise pass.
        QFAIL("the change never came to an end it could take early");
    }

    void leavingLineOutOfSightCausesNoFrame_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("width");
        QTest::newRow("usual line") << 1.0 << 250.0;
        // So wide that its swing back above 0 is still worth waiting for.
        QTest::newRow("wide line, ratio 2") << 2.0 << 1000.0;
    }

    // Has two stages. Up to the first presented frame in which the line is gone or at phase 0 or
    // less, each step must count as changed; from then on none may, even if the layer is still in
    // the list.
    void leavingLineOutOfSightCausesNoFrame()
    {
        QFETCH(double, ratio);
        QFETCH(double, width);
        PillAnimator animator;
        animator.setDevicePixelRatio(ratio);
        const PillLayout shown = layout(false, false, width);
        animator.setTarget(shown, u"one"_s, nullptr);
        // The line alone goes; the pill stays as it is.
        PillLayout without = shown;
        // Clearing the line from the layout, with the text left the same, is what makes the layer
        // leave. As the size does not change, any change reported comes from the line.
        without.line.reset();
        animator.setTarget(without, u"one"_s, &PillSprings::morph);
        animator.markPresented();
        int framesOutOfSight = 0;
        bool presentedOutOfSight = false;
        while (animator.isMoving()) {
            animator.advance(1.0 / 60);
            const QList<PillLineLayer> &lines = animator.frame().lines;
            if (presentedOutOfSight) {
                // Neither its swing below 0 nor its going shows.
                QVERIFY(!animator.changedSincePresented());
                // Counts the frames after that point in which the layer still exists, which cost
                // time though they show nothing.
                framesOutOfSight += lines.isEmpty() ? 0 : 1;
                continue;
            }
            QVERIFY(animator.changedSincePresented());
            animator.markPresented();
            presentedOutOfSight = lines.isEmpty() || lines.first().phase <= 0;
        }
        QVERIFY(presentedOutOfSight);
        QVERIFY(animator.frame().lines.isEmpty());
        // A usual line goes as soon as it is out of sight; a wide one may linger a few frames.
        QVERIFY(framesOutOfSight < 30);
        // At width 250 the layer may be in the frame that first presents it out of sight, but must
        // be gone by the next step.
        if (width < 500)
            QCOMPARE(framesOutOfSight, 0);
    }

    void minimisingRemovesTheLine()
    {
        PillAnimator animator;
        animator.setTarget(layout(false, false), u"one"_s, nullptr);
        animator.setTarget(layout(true, false), u"one"_s, &PillSprings::morph);
        // The text is the same in both targets, yet the layer leaves, because the minimised layout
        // has no line to show. It stays in the frame until its fade is over.
        QCOMPARE(animator.frame().lines.size(), 1);
        QVERIFY(animator.frame().lines.first().leaving);
        runFor(animator, 3);
        QVERIFY(animator.frame().lines.isEmpty());
        QCOMPARE(animator.frame().layout.size, QSizeF(272, 33));
    }

    void withoutAnimationEverythingJumps()
    {
        PillAnimator animator;
        animator.setTarget(layout(false, false), u"one"_s, nullptr);
        // Without a spring the change is immediate, so there is no outgoing layer for "one" even
        // though the line was showing. Minimised and hovered gives a height of 48, against 33
        // without hover.
        animator.setTarget(layout(true, true), u"two"_s, nullptr);
        QVERIFY(!animator.isMoving());
        QCOMPARE(animator.frame().layout.size, QSizeF(272, 48));
        QVERIFY(animator.frame().lines.isEmpty());
        QCOMPARE(animator.frame().grabberOpacity, 1.0);
    }

    void settleEndsEverything()
    {
        PillAnimator animator;
        animator.setTarget(layout(false, false), u"one"_s, nullptr);
        animator.setTarget(layout(false, true), u"two"_s, &PillSprings::morph);
        // Called before any advance(), at the point where both "one" and "two" have layers.
        // Settling has to drop the outgoing one and bring the layout to the target in one go.
        animator.settle();
        QVERIFY(!animator.isMoving());
        QCOMPARE(animator.frame().lines.size(), 1);
        QCOMPARE(animator.frame().lines.first().text, u"two"_s);
        QCOMPARE(animator.frame().layout, animator.target());
    }

    void coverMovesAsOneViewBetweenItsAnchors()
    {
        PillAnimator animator;
        animator.setTarget(artLayout(false), u"line"_s, nullptr);
        animator.setTarget(artLayout(true), u"line"_s, &PillSprings::morph);
        runFor(animator, 0.1);
        // On its way: bigger than the small anchor, smaller than the large one, rounder.
        const ArtworkPlacement &moving = animator.frame().layout.artwork;
        QVERIFY(moving.frame.width() > 19 && moving.frame.width() < 320);
        QVERIFY(moving.radius > 4 && moving.radius < 18);
        QVERIFY(moving.captionOpacity > 0 && moving.captionOpacity < 1);
        runFor(animator, 3);
        QVERIFY(!animator.isMoving());
        QCOMPARE(animator.frame().layout.artwork.frame, QRectF(16, 36, 320, 320));
        QCOMPARE(animator.frame().layout.artwork.captionOpacity, 1.0);

        // The way back is run too, as the cover must return exactly to its small anchor and radius
        // and keep nothing of the large state.
        animator.setTarget(artLayout(false), u"line"_s, &PillSprings::morph);
        runFor(animator, 3);
        QCOMPARE(animator.frame().layout.artwork.frame, QRectF(20, 5, 19, 20));
        QCOMPARE(animator.frame().layout.artwork.radius, 4.0);
    }

    void coverStaysOnItsAnchorWhileThePillWidens()
    {
        PillAnimator animator;
        animator.setTarget(artLayout(false), u"short"_s, nullptr);
        animator.setTarget(
            artLayout(false, false, 420), u"a much longer line"_s, &PillSprings::morph);
        // Checked at each of 60 steps and not just at the end: cover and anchor both shift as the
        // pill widens, and a lag between them would show only on the way.
        for (int frame = 0; frame < 60; ++frame) {
            animator.advance(1.0 / 60);
            const PillLayout &now = animator.frame().layout;
            // Within a quarter of a device pixel at ratio 2, where each spring may come to rest.
            QVERIFY2(near(now.artwork.frame.left(), now.coverAnchor.left(), 0.125),
                qPrintable(u"%1 %2"_s.arg(now.artwork.frame.left()).arg(now.coverAnchor.left())));
        }
    }

    void hoverTiltFollowsItsSpring()
    {
        PillAnimator animator;
        animator.setTarget(artLayout(false), u"line"_s, nullptr);
        animator.setTarget(artLayout(false, true), u"line"_s, &PillSprings::hoverSpring);
        runFor(animator, 0.05);
        const ArtworkPlacement &moving = animator.frame().layout.artwork;
        QVERIFY(moving.scale > 1 && moving.scale < 1.18);
        QVERIFY(moving.degrees < 0 && moving.degrees > -6);
        // Hover changes scale and tilt alone. The frame stays at the small anchor's values, so the
        // growth to 1.18 is not also built into the rectangle.
        QCOMPARE(moving.frame, QRectF(20, 5, 19, 20));
        runFor(animator, 3);
        QCOMPARE(animator.frame().layout.artwork.scale, 1.18);
        QCOMPARE(animator.frame().layout.artwork.degrees, -6.0);
    }

    void artLineAppearsWithItsContentAndReplacesItselfAfterwards()
    {
        PillAnimator animator;
        animator.setTarget(artLayout(false), u"one"_s, nullptr);
        QVERIFY(animator.frame().artLines.isEmpty());
        // Opening: the line is there at once, inside the content's own fade.
        animator.setTarget(artLayout(true), u"one"_s, &PillSprings::morph);
        QCOMPARE(animator.frame().artLines.size(), 1);
        QCOMPARE(animator.frame().artLines.first().phase, 1.0);
        runFor(animator, 3);

        // A new line in the open art state: the old one leaves while the new one comes.
        animator.setTarget(artLayout(true), u"two"_s, &PillSprings::morph);
        runFor(animator, 0.05);
        const QList<PillLineLayer> &lines = animator.frame().artLines;
        // Both layers are present only because the art state was already open. When it opened
        // earlier there was no art line to replace, so the line began at phase 1 with no
        // transition.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).leaving && lines.at(0).text == u"one"_s);
        QVERIFY(!lines.at(1).leaving && lines.at(1).phase < 1);
        runFor(animator, 3);
        QCOMPARE(animator.frame().artLines.size(), 1);
        QCOMPARE(animator.frame().artLines.first().text, u"two"_s);
        // Centred at the cover's width under the large cover.
        QCOMPARE(animator.frame().artLines.first().frame, QRectF(116, 366, 120, 18));
    }
};

// No application object is needed, since time passes only through advance() and nothing here waits
// for events.
QTEST_APPLESS_MAIN(tst_PillAnimator)
#include "tst_PillAnimator.moc"
