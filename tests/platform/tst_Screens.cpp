/*
 * Checks the choice of the overlay's screen and the conversion between Qt's coordinates, where y
 * grows downwards, and coordinates where y grows upwards from the primary screen's bottom edge.
 * Screens are given as plain lists of geometry and top inset, so no display is needed. The primary
 * screen comes first in these lists, and both conversions depend on its height.
 */
#include "platform/Screens.h"

#include <QTest>

using Platform::Screen;
using Platform::ScreenList;

Q_DECLARE_METATYPE(Platform::ScreenList)

class tst_Screens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void overlayScreen_data();
    void overlayScreen();
    void noScreen();
    void conversions_data();
    void conversions();
    void pointerAtPixelCentre();
};

void tst_Screens::overlayScreen_data()
{
    QTest::addColumn<ScreenList>("screens");
    QTest::addColumn<QRect>("expected");

    const QRect primary(0, 0, 1280, 800);
    const QRect second(1280, 0, 1440, 900);
    const QRect third(-1000, 0, 1000, 700);
    QTest::newRow("one screen without inset: the primary")
        << ScreenList { { primary, 0 } } << primary;
    QTest::newRow("none has an inset: the primary")
        << ScreenList { { primary, 0 }, { second, 0 } } << primary;
    QTest::newRow("a secondary screen with an inset wins over the primary")
        << ScreenList { { primary, 0 }, { second, 32 } } << second;
    // The third screen lies furthest left, but order in the list decides, not position.
    QTest::newRow("two with insets: the first in the system's order")
        << ScreenList { { primary, 0 }, { second, 32 }, { third, 24 } } << second;
    QTest::newRow("a negative inset is no inset")
        << ScreenList { { primary, 0 }, { second, -4 } } << primary;
}

void tst_Screens::overlayScreen()
{
    QFETCH(ScreenList, screens);
    QFETCH(QRect, expected);
    const std::optional<Screen> chosen = Platform::overlayScreen(screens);
    QVERIFY(chosen.has_value());
    QCOMPARE(chosen->geometry, expected);
}

// An empty list has no primary to fall back on, so the result is empty instead of a default
// screen.
void tst_Screens::noScreen()
{
    QVERIFY(!Platform::overlayScreen({}).has_value());
}

void tst_Screens::conversions_data()
{
    QTest::addColumn<QRectF>("qt");
    QTest::addColumn<QRectF>("yUp");

    // The primary is 1280 x 800 at Qt's origin; y = 0 upwards is its bottom edge.
    QTest::newRow("the primary itself") << QRectF(0, 0, 1280, 800) << QRectF(0, 0, 1280, 800);
    // The new y is the primary's height less the rectangle's bottom edge in Qt: 800 - (0 + 540) =
    // 260. For the taller screen below that gives 800 - 900 = -100, and for the one above 800 -
    // (-700 + 700) = 800.
    QTest::newRow("window at the primary's top")
        << QRectF(320, 0, 640, 540) << QRectF(320, 260, 640, 540);
    QTest::newRow("taller screen to the right, top-aligned")
        << QRectF(1280, 0, 1440, 900) << QRectF(1280, -100, 1440, 900);
    QTest::newRow("screen above the primary")
        << QRectF(0, -700, 1000, 700) << QRectF(0, 800, 1000, 700);
}

void tst_Screens::conversions()
{
    QFETCH(QRectF, qt);
    QFETCH(QRectF, yUp);
    // The second screen is taller on purpose: flipping by its 900, or by the height of both
    // together, would give other results.
    const ScreenList screens { { QRect(0, 0, 1280, 800), 0 }, { QRect(1280, 0, 1440, 900), 0 } };
    QCOMPARE(Platform::toYUp(qt, screens), yUp);
    QCOMPARE(Platform::fromYUp(yUp, screens), qt);
}

// A pointer position names a pixel, so half a pixel is added on both axes before y is flipped: row
// 0 becomes 800 - 0.5 = 799.5 and row 799 becomes 800 - 799.5 = 0.5. Without the half, row 0 would
// land on 800, the frame's very edge.
void tst_Screens::pointerAtPixelCentre()
{
    const ScreenList screens { { QRect(0, 0, 1280, 800), 0 } };
    // The top row of the screen lies inside its frame, the bottom row too.
    QCOMPARE(Platform::pointerToYUp(QPoint(640, 0), screens), QPointF(640.5, 799.5));
    QCOMPARE(Platform::pointerToYUp(QPoint(0, 799), screens), QPointF(0.5, 0.5));
}

QTEST_APPLESS_MAIN(tst_Screens)
#include "tst_Screens.moc"
