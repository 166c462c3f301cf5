/*
 * Checks the pill's geometry as plain arithmetic, with no window or painter. Each test builds a
 * PillLayoutInput, passes it to layoutPill and compares the sizes, frames, scale and opacities
 * that come back. The last two tests carry a layout further, into hit testing of its control
 * frames and into the mapping between view and pill coordinates. No state is shared, so the tests
 * can run in any order.
 */
#include "overlay/PillLayout.h"

#include <QTest>

namespace {

// The line height is fixed at 16 and the art size at 352 x 420, so expected values don't depend on
// an installed font.
PillLayoutInput input(bool minimized, bool hovered, double lineWidth = 120)
{
    PillLayoutInput in;
    in.isMinimized = minimized;
    in.hovered = hovered;
    in.lineSize = QSizeF(lineWidth, 16);
    in.artContentSize = QSizeF(352, 420);
    return in;
}

} // namespace

class tst_PillLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sizes_data()
    {
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<bool>("hovered");
        // Qt Test matches a row's values to its columns by type, so widths need a decimal point: a
        // plain 120 would be an int.
        QTest::addColumn<double>("lineWidth");
        QTest::addColumn<QSizeF>("size");
        // 5 top + 20 strut + 8 bottom; + 8 spacing and the 16-point line + 4 more at the bottom.
        QTest::newRow("minimised") << true << false << 120.0 << QSizeF(272, 33);
        QTest::newRow("compact") << false << false << 120.0 << QSizeF(272, 61);
        // The grabber's row: 8 spacing, 2 above the handle, 5 handle.
        QTest::newRow("minimised, hovered") << true << true << 120.0 << QSizeF(272, 48);
        QTest::newRow("compact, hovered") << false << true << 120.0 << QSizeF(272, 76);
        QTest::newRow("line exactly the minimum") << false << false << 232.0 << QSizeF(272, 61);
        // The line has 20 points on either side: 400.5 + 40 = 440.5. At 232 that sum is exactly
        // the 272 minimum.
        QTest::newRow("long line widens") << false << false << 400.5 << QSizeF(440.5, 61);
        QTest::newRow("long line, minimised") << true << false << 400.5 << QSizeF(272, 33);
        // Zero width still keeps the line's row, because the height of 16 is what counts.
        QTest::newRow("empty line") << false << false << 0.0 << QSizeF(272, 61);
    }
    void sizes()
    {
        QFETCH(bool, minimized);
        QFETCH(bool, hovered);
        QFETCH(double, lineWidth);
        QFETCH(QSizeF, size);
        QCOMPARE(layoutPill(input(minimized, hovered, lineWidth)).size, size);
    }

    void scaleAndShadow_data()
    {
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("pulse");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("shadow");
        QTest::newRow("rest") << false << false << 1.0 << 0.0;
        QTest::newRow("hovered") << true << false << 1.03 << 1.0;
        QTest::newRow("pulse") << false << true << 1.06 << 0.0;
        // The two scales multiply, 1.03 * 1.06 = 1.0918, while the shadow follows hovering alone.
        QTest::newRow("both") << true << true << 1.03 * 1.06 << 1.0;
    }
    void scaleAndShadow()
    {
        QFETCH(bool, hovered);
        QFETCH(bool, pulse);
        QFETCH(double, scale);
        QFETCH(double, shadow);
        PillLayoutInput in = input(false, hovered);
        in.playPulse = pulse;
        const PillLayout layout = layoutPill(in);
        QCOMPARE(layout.scale, scale);
        QCOMPARE(layout.shadow, shadow);
        // The scale changes how the pill is drawn, never its laid-out size.
        PillLayoutInput unscaled = in;
        // Hovering stays as it was, since it adds the grabber's row and so does change the size.
        unscaled.playPulse = false;
        QCOMPARE(layout.size, layoutPill(unscaled).size);
    }

    void frames()
    {
        const PillLayout compact = layoutPill(input(false, true, 120));
        QCOMPARE(compact.coverAnchor, QRectF(20, 5, 19, 20));
        QCOMPARE(compact.waveform, QRectF(236, 7, 16, 16));
        QVERIFY(compact.line);
        // Centred across the pill: (272 - 120) / 2 = 76. Down, 5 + 20 + 8 = 33.
        QCOMPARE(*compact.line, QRectF(76, 33, 120, 16));
        QVERIFY(compact.grabber);
        // Below the line's end at 49 come 8 spacing and 2 above the handle, hence 59. Without a
        // line the same steps start from 25 and give 35.
        QCOMPARE(*compact.grabber, QRectF(118, 59, 36, 5));

        const PillLayout minimized = layoutPill(input(true, true));
        QVERIFY(!minimized.line);
        QCOMPARE(*minimized.grabber, QRectF(118, 35, 36, 5));
        QVERIFY(!layoutPill(input(true, false)).grabber);

        // A wide line pushes the glyph out with the pill's trailing edge.
        const PillLayout wide = layoutPill(input(false, false, 400));
        QCOMPARE(wide.waveform.right(), 420.0);
        QCOMPARE(wide.line->left(), 20.0);
    }

    void artStateTakesItsOwnSize()
    {
        // Minimised is set as well, to show that the expanded art wins over it.
        PillLayoutInput in = input(true, false);
        in.isArtExpanded = true;
        const PillLayout layout = layoutPill(in);
        QCOMPARE(layout.size, QSizeF(352, 420));
        QCOMPARE(layout.defaultContentOpacity, 0.0);
        QCOMPARE(layout.artContentOpacity, 1.0);
        QVERIFY(!layout.controlFrames().content);
    }

    void controlFramesTakeTheTaps()
    {
        const PillLayout layout = layoutPill(input(false, true));
        const PillControls::Frames frames = layout.controlFrames();
        using PillControls::Target;
        QCOMPARE(PillControls::hitTest(frames, { 140, 40 }), Target::Content);
        QCOMPARE(PillControls::hitTest(frames, { 2, 2 }), Target::Content);
        QCOMPARE(PillControls::hitTest(frames, { 25, 10 }), Target::CoverAnchor);
        // This point lies outside the drawn glyph, which starts at (236, 7): the target is larger
        // than the picture. The grabber's point below is likewise outside its handle.
        QCOMPARE(PillControls::hitTest(frames, { 230, 4 }), Target::Glyph);
        QCOMPARE(PillControls::hitTest(frames, { 110, 70 }), Target::Grabber);
        QCOMPARE(PillControls::hitTest(frames, { 140, 80 }), Target::None);
    }

    void viewPointsUndoTheScale()
    {
        PillLayoutInput in = input(false, true);
        in.playPulse = true;
        const PillLayout layout = layoutPill(in);
        const double view = 640;
        // The rectangle is the unscaled one: (640 - 272) / 2 = 184.
        QCOMPARE(pillRectIn(view, layout), QRectF(184, 0, 272, 76));
        // The top centre stays put; everything else moves away from it.
        QCOMPARE(viewToPill(view, layout, { 320, 0 }), QPointF(136, 0));
        // The scaled bottom-right corner, about (468.48, 82.98) in the view, must come back as
        // (272, 76). The tolerance absorbs floating-point rounding.
        const QPointF p = viewToPill(view, layout, { 320 + 136 * layout.scale, 76 * layout.scale });
        QVERIFY(std::abs(p.x() - 272) < 1e-9);
        QVERIFY(std::abs(p.y() - 76) < 1e-9);
        // And back: the bottom-right corner lands where the scale took it.
        const QPointF back = pillToView(view, layout).map(QPointF(272, 76));
        QVERIFY(std::abs(back.x() - (320 + 136 * layout.scale)) < 1e-9);
        QVERIFY(std::abs(back.y() - 76 * layout.scale) < 1e-9);
    }
};

// No application object is created, which suffices because only geometry is computed here.
QTEST_APPLESS_MAIN(tst_PillLayout)
#include "tst_PillLayout.moc"
