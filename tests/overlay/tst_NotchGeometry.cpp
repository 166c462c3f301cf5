/*
 * Checks the pure arithmetic that places the overlay window on a screen and the hover zone around
 * the pill. Screens, frames and zones use a y axis that grows upwards, so a screen's top edge is
 * its y plus its height. The last test converts a zone into window coordinates, where y counts
 * down from the window's top. The expected rectangles are written out as numbers, so a change to a
 * margin or to the window size shows up here.
 */
#include "overlay/NotchGeometry.h"

#include <QTest>

class tst_NotchGeometry final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowFrame_data();
    void windowFrame();
    void zoneEdges_data();
    void zoneEdges();
    void zoneFollowsPillSize();
    void inWindow();
};

void tst_NotchGeometry::windowFrame_data()
{
    QTest::addColumn<QRectF>("screen");
    QTest::addColumn<QRectF>("expected");

    // x is 450 - 320 = 130 and y is 600 - 540 = 60, which puts the window's top edge on the
    // screen's.
    QTest::newRow("900 wide at x 0") << QRectF(0, 0, 900, 600) << QRectF(130, 60, 640, 540);
    QTest::newRow("narrower than 640: as wide as the screen, at its left edge")
        << QRectF(0, 0, 500, 700) << QRectF(0, 160, 500, 540);
    QTest::newRow("exactly 640") << QRectF(0, 0, 640, 540) << QRectF(0, 0, 640, 540);
    // The centre line is 1440 + 500 = 1940, so x is 1940 - 320 = 1620. The top edge is 200 + 700 =
    // 900, so y is 900 - 540 = 360.
    QTest::newRow("offset screen: centred on its own centre line")
        << QRectF(1440, 200, 1000, 700) << QRectF(1620, 360, 640, 540);
    QTest::newRow("screen left of and below the primary")
        << QRectF(-1280, -800, 1280, 800) << QRectF(-960, -540, 640, 540);
    QTest::newRow("screen lower than the window: the window still hangs from the top")
        << QRectF(0, 0, 800, 400) << QRectF(80, -140, 640, 540);
}

void tst_NotchGeometry::windowFrame()
{
    QFETCH(QRectF, screen);
    QFETCH(QRectF, expected);
    QCOMPARE(NotchGeometry::windowFrame(screen), expected);
}

void tst_NotchGeometry::zoneEdges_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("inside");

    // A 280 x 59 pill on a screen 900 wide from x 0 with its top edge at y 600: the zone runs
    // from x 302 to 598 and from y 533 to 600.
    QTest::newRow("lower left corner") << QPointF(302, 533) << true;
    // The zone is half open: points on its left and bottom edges belong to it, points on its right
    // and top edges do not.
    QTest::newRow("right edge") << QPointF(598, 550) << false;
    QTest::newRow("top edge") << QPointF(450, 600) << false;
    QTest::newRow("just left of the left edge") << QPointF(301.99, 550) << false;
    QTest::newRow("just below the bottom edge") << QPointF(450, 532.99) << false;
    QTest::newRow("just inside the upper right corner") << QPointF(597.99, 599.99) << true;
    QTest::newRow("centre") << QPointF(450, 570) << true;
    QTest::newRow("far away") << QPointF(10, 10) << false;
}

void tst_NotchGeometry::zoneEdges()
{
    QFETCH(QPointF, point);
    QFETCH(bool, inside);
    const QRectF zone = NotchGeometry::hoverZone(QRectF(0, 0, 900, 600), QSizeF(280, 59));
    QCOMPARE(zone, QRectF(302, 533, 296, 67));
    QCOMPARE(NotchGeometry::zoneContains(zone, point), inside);
}

void tst_NotchGeometry::zoneFollowsPillSize()
{
    // A wider, taller pill widens the zone on both sides and lowers its bottom edge.
    const QRectF zone = NotchGeometry::hoverZone(QRectF(1440, 200, 1000, 700), QSizeF(400, 100));
    // The pill gains 16 in width and 8 in height: 1940 - 208 = 1732 for x and 900 - 108 = 792 for
    // y.
    QCOMPARE(zone, QRectF(1732, 792, 416, 108));
}

void tst_NotchGeometry::inWindow()
{
    // The zone hangs from the window's top edge, centred in it.
    const QRectF screen(0, 0, 900, 600);
    // The window frame is (130, 60, 640, 540), so x becomes 302 - 130 = 172. Both top edges lie at
    // 600, so y becomes 0.
    const QRectF zone = NotchGeometry::hoverZone(screen, QSizeF(280, 59));
    QCOMPARE(
        NotchGeometry::inWindow(zone, NotchGeometry::windowFrame(screen)), QRectF(172, 0, 296, 67));
}

QTEST_APPLESS_MAIN(tst_NotchGeometry)
#include "tst_NotchGeometry.moc"
