/*
 * Checks the pill's hit testing, layout, tap transitions and hover flags as plain function calls,
 * with no window or mouse events. Layout and hit rows go through laidOut(), which turns a named
 * state into a PillLayout whose controlFrames() then feed hitTest(). tap() and hover() get flags
 * and frames written out by hand, and where a test follows a sequence their results go back in as
 * the next input.
 */
#include "overlay/PillControls.h"
#include "overlay/PillLayout.h"

#include <QTest>

using namespace PillControls;

Q_DECLARE_METATYPE(PillControls::Target)

namespace {

constexpr double artLineHeight = 18;

enum class State { Compact, CompactHovered, MinimizedHovered, Art };

// Compact is the one state laid out without the pointer over the pill; Art counts as hovered too.
PillLayout laidOut(State state)
{
    PillLayoutInput in;
    in.isMinimized = state == State::MinimizedHovered;
    in.hovered = state != State::Compact;
    in.isArtExpanded = state == State::Art;
    in.lineSize = QSizeF(120, 16);
    // At 500 the art line is wider than the 320 the art layout gives it, so
    // artStateIsFixedWideWithItsLineCut() has something to see cut.
    in.artLineSize = QSizeF(500, artLineHeight);
    in.artContentSize = artContentSize(artLineHeight);
    return layoutPill(in);
}

} // namespace

Q_DECLARE_METATYPE(State)

class tst_PillControls final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every state's controls at the edges of their hit areas, in the pill's coordinates: the
    // compact pill is 272 wide with its cover anchor at (20, 5) and its glyph at (236, 7); the
    // art state is 352 wide with its glyph at (320, 8) and its anchor at (16, 36).
    void hitAreasInEachState_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<Target>("target");

        // The cover anchor and the glyph keep their places in these three states, so one set of
        // points serves them all. The state's name in the tag keeps the rows apart.
        for (const State state :
            { State::Compact, State::CompactHovered, State::MinimizedHovered }) {
            const QByteArray name = state == State::Compact ? "compact"
                : state == State::CompactHovered            ? "compact, hovered"
                                                            : "minimised, hovered";
            QTest::addRow("%s: %s", name.constData(), "anchor, top left")
                << state << QPointF(20, 5) << Target::CoverAnchor;
            // The anchor is 19 by 20 from (20, 5), so it ends at x 39 and y 25. Its left and top
            // edges belong to it, its right and bottom ones don't: 38.9 hits, 39 misses.
            QTest::addRow("%s: %s", name.constData(), "anchor, bottom right")
                << state << QPointF(38.9, 24.9) << Target::CoverAnchor;
            QTest::addRow("%s: %s", name.constData(), "left of the anchor")
                << state << QPointF(19.9, 15) << Target::Content;
            QTest::addRow("%s: %s", name.constData(), "right of the anchor")
                << state << QPointF(39, 15) << Target::Content;
            QTest::addRow("%s: %s", name.constData(), "below the anchor")
                << state << QPointF(30, 25) << Target::Content;
            QTest::addRow("%s: %s", name.constData(), "above the anchor")
                << state << QPointF(30, 4.9) << Target::Content;
            // The glyph's area reaches 10 past its 16 by 16 frame on each side: x from 236 - 10 =
            // 226 to 236 + 16 + 10 = 262, y from -3 to 33.
            QTest::addRow("%s: %s", name.constData(), "glyph, 10 left")
                << state << QPointF(226, 15) << Target::Glyph;
            // A control's area counts even where it leaves the pill, so hitTest() can't turn a
            // point away for being off the pill before it has tried the controls.
            QTest::addRow("%s: %s", name.constData(), "glyph, 10 up, off the pill")
                << state << QPointF(244, -3) << Target::Glyph;
            QTest::addRow("%s: %s", name.constData(), "glyph, 10 right and down")
                << state << QPointF(261.9, 32.9) << Target::Glyph;
            QTest::addRow("%s: %s", name.constData(), "just left of the glyph's area")
                << state << QPointF(225.9, 15) << Target::Content;
            QTest::addRow("%s: %s", name.constData(), "just right of the glyph's area")
                << state << QPointF(262, 15) << Target::Content;
            QTest::addRow("%s: %s", name.constData(), "the row between")
                << state << QPointF(136, 15) << Target::Content;
            // Padding isn't dead space in these states: a point on the pill that hits no control
            // is Content.
            QTest::addRow("%s: %s", name.constData(), "padding, top left")
                << state << QPointF(1, 1) << Target::Content;
        }
        // Compact with the pointer over it: the line (33 to 49), then the grabber at y 59.
        QTest::newRow("compact, hovered: the line")
            << State::CompactHovered << QPointF(136, 40) << Target::Content;
        // The handle is 36 by 5 and its area reaches 12 past it. Centred on x 136 it covers 118 to
        // 154, so the area runs from 106 to 166 across and from 59 - 12 = 47 to 64 + 12 = 76 down.
        QTest::newRow("compact, hovered: grabber, top left")
            << State::CompactHovered << QPointF(106, 47) << Target::Grabber;
        QTest::newRow("compact, hovered: grabber, bottom right")
            << State::CompactHovered << QPointF(165.9, 75.9) << Target::Grabber;
        QTest::newRow("compact, hovered: left of the grabber's area")
            << State::CompactHovered << QPointF(105.9, 60) << Target::Content;
        QTest::newRow("compact, hovered: above the grabber's area")
            << State::CompactHovered << QPointF(136, 46.9) << Target::Content;
        QTest::newRow("compact, hovered: off the pill")
            << State::CompactHovered << QPointF(60, 76) << Target::None;
        // This spot is in the grabber's area once the pointer is over the pill; without a grabber
        // frame it falls through to Content.
        QTest::newRow("compact: no grabber without the pointer")
            << State::Compact << QPointF(136, 60) << Target::Content;
        // Minimised: the grabber's handle at y 35, its area reaching past the pill's 48.
        QTest::newRow("minimised, hovered: grabber, top")
            << State::MinimizedHovered << QPointF(136, 23) << Target::Grabber;
        // The handle ends at 35 + 5 = 40, so its area ends at 52, 4 past the pill's bottom edge.
        // That is why 51.9 still hits, while 52 in the next row is None and not Content.
        QTest::newRow("minimised, hovered: grabber, below the pill")
            << State::MinimizedHovered << QPointF(136, 51.9) << Target::Grabber;
        QTest::newRow("minimised, hovered: under the grabber's area")
            << State::MinimizedHovered << QPointF(136, 52) << Target::None;
        QTest::newRow("minimised, hovered: beside the grabber")
            << State::MinimizedHovered << QPointF(100, 40) << Target::Content;

        // The art state: no tap of its own around the controls.
        const double line = 36 + 320 + 10;
        const double grabber = line + artLineHeight + 10 + 2;
        QTest::newRow("art: glyph, 10 left") << State::Art << QPointF(310, 16) << Target::Glyph;
        QTest::newRow("art: glyph, 10 right and down")
            << State::Art << QPointF(345.9, 33.9) << Target::Glyph;
        QTest::newRow("art: just left of the glyph's area")
            << State::Art << QPointF(309.9, 16) << Target::None;
        QTest::newRow("art: just below the glyph's area")
            << State::Art << QPointF(328, 34) << Target::None;
        QTest::newRow("art: where the compact anchor was")
            << State::Art << QPointF(25, 10) << Target::None;
        QTest::newRow("art: anchor, top left")
            << State::Art << QPointF(16, 36) << Target::ArtAnchor;
        QTest::newRow("art: anchor, bottom right")
            << State::Art << QPointF(335.9, 355.9) << Target::ArtAnchor;
        QTest::newRow("art: left of the anchor")
            << State::Art << QPointF(15.9, 200) << Target::None;
        QTest::newRow("art: right of the anchor")
            << State::Art << QPointF(336, 200) << Target::None;
        // The compact line answers Content, which toggles the minimised state when tapped; the art
        // line answers None, so a tap there leaves the flags alone.
        QTest::newRow("art: the line") << State::Art << QPointF(176, line + 5) << Target::None;
        QTest::newRow("art: grabber, top left")
            << State::Art << QPointF(146, grabber - 12) << Target::Grabber;
        QTest::newRow("art: grabber, bottom right")
            << State::Art << QPointF(205.9, grabber + 5 + 11.9) << Target::Grabber;
        QTest::newRow("art: just above the grabber's area")
            << State::Art << QPointF(176, grabber - 12.1) << Target::None;
        QTest::newRow("art: just right of the grabber's area")
            << State::Art << QPointF(206, grabber) << Target::None;
    }

    void hitAreasInEachState()
    {
        QFETCH(State, state);
        QFETCH(QPointF, point);
        QFETCH(Target, target);
        QCOMPARE(hitTest(laidOut(state).controlFrames(), point), target);
    }

    void artStateIsFixedWideWithItsLineCut()
    {
        const PillLayout art = laidOut(State::Art);
        // The sum is 411. Its first three terms, 6 + 20 + 10, put the cover's top at 36, and the
        // last 10 is the space beneath the handle, which ends at 401.
        QCOMPARE(art.size, QSizeF(352, 6 + 20 + 10 + 320 + 10 + artLineHeight + 10 + 2 + 5 + 10));
        QCOMPARE(art.art.line, QRectF(16, 366, 320, artLineHeight));
        QCOMPARE(art.artwork.frame, QRectF(16, 36, 320, 320));
        QCOMPARE(art.artwork.radius, 18.0);
        QCOMPARE(art.artwork.captionOpacity, 1.0);
        QCOMPARE(laidOut(State::Compact).artwork.frame, QRectF(20, 5, 19, 20));
        QCOMPARE(laidOut(State::MinimizedHovered).artwork.frame, QRectF(20, 5, 19, 20));
        QCOMPARE(laidOut(State::Compact).artwork.radius, 4.0);
    }

    void coverTiltsOnlyInTheCompactLayout_data()
    {
        QTest::addColumn<bool>("artExpanded");
        QTest::addColumn<bool>("coverHovered");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("degrees");
        QTest::newRow("compact") << false << false << 1.0 << 0.0;
        QTest::newRow("compact, over the cover") << false << true << 1.18 << -6.0;
        QTest::newRow("art") << true << false << 1.0 << 0.0;
        // The hover flag can outlive the compact layout, since hover() doesn't clear controls that
        // aren't shown, so the art layout has to ignore it.
        QTest::newRow("art, flag still set") << true << true << 1.0 << 0.0;
    }

    void coverTiltsOnlyInTheCompactLayout()
    {
        QFETCH(bool, artExpanded);
        QFETCH(bool, coverHovered);
        QFETCH(double, scale);
        QFETCH(double, degrees);
        PillLayoutInput in;
        in.isArtExpanded = artExpanded;
        in.coverHovered = coverHovered;
        in.lineSize = QSizeF(120, 16);
        in.artContentSize = artContentSize(artLineHeight);
        const PillLayout layout = layoutPill(in);
        QCOMPARE(layout.artwork.scale, scale);
        QCOMPARE(layout.artwork.degrees, degrees);
    }

    void tapRunsOnlyItsOwnAction_data()
    {
        QTest::addColumn<Target>("target");
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<bool>("artExpanded");
        QTest::addColumn<bool>("nextMinimized");
        QTest::addColumn<bool>("nextArtExpanded");
        QTest::addColumn<bool>("togglesPlayback");

        QTest::newRow("content, compact")
            << Target::Content << false << false << true << false << false;
        QTest::newRow("content, minimised")
            << Target::Content << true << false << false << false << false;
        QTest::newRow("glyph, compact")
            << Target::Glyph << false << false << false << false << true;
        QTest::newRow("glyph, minimised")
            << Target::Glyph << true << false << true << false << true;
        QTest::newRow("glyph, art") << Target::Glyph << false << true << false << true << true;
        QTest::newRow("cover anchor, compact")
            << Target::CoverAnchor << false << false << false << true << false;
        // One tap changes both flags, so closing the art state later shows the compact pill and
        // not the minimised one.
        QTest::newRow("cover anchor, minimised: restores and opens at once")
            << Target::CoverAnchor << true << false << false << true << false;
        QTest::newRow("grabber, compact")
            << Target::Grabber << false << false << true << false << false;
        QTest::newRow("grabber, minimised")
            << Target::Grabber << true << false << false << false << false;
        // With the art state open the grabber only closes it; the minimised flag passes through
        // and takes a second tap to change.
        QTest::newRow("grabber, art: closes, keeps minimised")
            << Target::Grabber << true << true << true << false << false;
        QTest::newRow("grabber, art")
            << Target::Grabber << false << true << false << false << false;
        QTest::newRow("art anchor")
            << Target::ArtAnchor << false << true << false << false << false;
        QTest::newRow("art anchor, minimised underneath")
            << Target::ArtAnchor << true << true << true << false << false;
        QTest::newRow("nothing") << Target::None << true << false << true << false << false;
    }

    void tapRunsOnlyItsOwnAction()
    {
        QFETCH(Target, target);
        QFETCH(bool, minimized);
        QFETCH(bool, artExpanded);
        QFETCH(bool, nextMinimized);
        QFETCH(bool, nextArtExpanded);
        QFETCH(bool, togglesPlayback);

        const TapResult result = tap(target, { minimized, artExpanded });
        // The extra parentheses keep the comma between the braces from splitting the macro's
        // arguments.
        QCOMPARE(result.flags, (Flags { nextMinimized, nextArtExpanded }));
        QCOMPARE(result.togglesPlayback, togglesPlayback);
        // There is no column for this one because it follows from the target: each control but the
        // glyph changes a flag in its rows, and None changes nothing.
        QCOMPARE(result.changesState, target != Target::None && target != Target::Glyph);
    }

    void grabberAfterClosingTheArtStateTogglesAgain()
    {
        Flags flags { true, true };
        flags = tap(Target::Grabber, flags).flags;
        QCOMPARE(flags, (Flags { true, false }));
        flags = tap(Target::Grabber, flags).flags;
        QCOMPARE(flags, (Flags { false, false }));
    }

    void hoverKeepsTheFlagsOfControlsNotShown()
    {
        // Hover's fields come in the order cover, glyph, grabber. Hits go by the padded areas here
        // too: the glyph at (100, 10) answers to (95, 5), and the grabber at y 40 answers to y 30.
        Frames frames;
        frames.glyph = QRectF(100, 10, 16, 16);
        frames.grabber = QRectF(50, 40, 36, 5);
        frames.coverAnchor = QRectF(10, 8, 19, 20);

        Hover hovered = hover(frames, QPointF(60, 30), {});
        QCOMPARE(hovered, (Hover { false, false, true }));
        hovered = hover(frames, QPointF(95, 5), hovered);
        QCOMPARE(hovered, (Hover { false, true, false }));

        // The grabber leaves the tree while its flag is set: the flag stays as it was.
        hovered = hover(frames, QPointF(60, 30), hovered);
        frames.grabber.reset();
        // hover() has no frame to test the grabber against now, so it carries the old value over;
        // the cover and the glyph are worked out afresh.
        hovered = hover(frames, QPointF(15, 10), hovered);
        QCOMPARE(hovered, (Hover { true, false, true }));
        // No point means the pointer is over nothing: the controls in the frames are cleared, but
        // the missing grabber's flag still stays.
        hovered = hover(frames, std::nullopt, hovered);
        QCOMPARE(hovered, (Hover { false, false, true }));
    }
};

QTEST_APPLESS_MAIN(tst_PillControls)
#include "tst_PillControls.moc"
