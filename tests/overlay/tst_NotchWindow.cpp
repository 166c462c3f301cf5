/*
 * Checks the complete overlay, started through its application delegate, on a real X server. A
 * second X client supplies the outside view: it moves the pointer, clicks, creates competing
 * windows, and reads geometry, stacking order, focus and pixels. Before each test a red window
 * covering the screen is created and the overlay started above it, so a click or a pixel tells
 * which of the two got it. Window changes reach the server asynchronously, so many checks poll
 * with a timeout. Screens can be faked, while the pointer stays real.
 */
#include "overlay/AppDelegate.h"
#include "overlay/HoverMonitor.h"
#include "overlay/NotchRootView.h"
#include "overlay/NotchWindow.h"
#include "platform/CompositorWatch.h"
#include "support/FakeDesktop.h"
#include "support/StackingClient.h"
#include "support/TestImages.h"
#include "support/X11TestClient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

// The overlay on a real X server, above a red window of another client. Built twice: once for a
// server without a compositor, once for one with xcompmgr (QUILLHAVEN_WITH_COMPOSITOR).
class tst_NotchWindow final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void frameAfterStart();
    void displayChangesMoveTheWindow();
    void clicksOutsideThePillReachTheWindowBelow();
    void clicksInTheZoneReachTheOverlayOnceInteractive();
    void neverTakesFocusAndTakesTheFirstClick();
    void staysAboveWindowsThatComeLater();
    void leavesAboveAWindowThatKeepsComingBack();
    void popupsStayAboveThePill();
    void hoverFollowsWarps_data();
    void hoverFollowsWarps();
    void desktopAroundThePillStaysVisible();
    void followsTheCompositorComingAndGoing();

private:
    [[nodiscard]] xcb_window_t overlayId() const { return xcb_window_t(m_window->winId()); }
    [[nodiscard]] int overlayPresses() const { return m_overlayPresses.presses; }
    // The pointer zone and the pill's outline on the screen, in X's coordinates.
    [[nodiscard]] QRectF zoneOnScreen() const;
    [[nodiscard]] QRectF pillOnScreen() const;
    // Moves the pointer there and waits for the pill to switch the window's click-through.
    void hoverAt(QPoint position, bool inside);
    [[nodiscard]] int belowPresses() { return m_client.buttonPresses(m_below); }

    // Counts mouse presses that arrive at the overlay's native window. It returns false so that
    // the events go on to the view and the overlay behaves as without it.
    struct PressCounter final : QObject {
        int presses = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            presses += event->type() == QEvent::MouseButtonPress ? 1 : 0;
            return false;
        }
    };

    // Members are destroyed in reverse order, so the client outlives the overlay and the installed
    // desktop goes before the fake it was built from.
    X11TestClient m_client;
    std::unique_ptr<FakeDesktop> m_desktop;
    std::unique_ptr<ScopedDesktop> m_installed;
    std::unique_ptr<AppDelegate> m_delegate;
    // Borrowed from m_delegate. It is valid from init() until the delegate is reset in cleanup().
    NotchWindow *m_window = nullptr;
    PressCounter m_overlayPresses;
    xcb_window_t m_below = 0;
    // True in the build that runs with a real compositor; it selects the expected window shape and
    // the name of the saved picture.
    bool m_composited = false;
};

void tst_NotchWindow::initTestCase()
{
    QVERIFY(m_client.isValid());
#ifdef QUILLHAVEN_WITH_COMPOSITOR
    // The compositor is a separate program that may still be starting, so its selection is waited
    // for. The plain build checks once that nobody owns it.
    QTRY_VERIFY_WITH_TIMEOUT(m_client.compositorSelectionOwned(), 20000);
    m_composited = true;
#else
    QVERIFY(!m_client.compositorSelectionOwned());
#endif
    // Screens can be replaced; the pointer and its monitors stay real.
    m_desktop = std::make_unique<FakeDesktop>(&Platform::desktop());
    // Installed once for the whole run, before the first overlay is created; cleanup() resets the
    // screens between tests.
    m_installed = std::make_unique<ScopedDesktop>(*m_desktop);
}

void tst_NotchWindow::init()
{
    // Parks the pointer outside the window's frame, so the overlay starts unhovered and
    // click-through whatever the previous test did.
    m_client.movePointer(QPoint(5, 795));
    m_below = m_client.createWindow(QRect(0, 0, 1280, 800), 0xff0000);
    m_delegate = std::make_unique<AppDelegate>();
    m_delegate->applicationDidFinishLaunching();
    m_window = m_delegate->notchWindow();
    QVERIFY(m_window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The filter sits on the QWindow behind the widget, where a press from the server arrives
    // before Qt hands it to a child widget.
    m_window->windowHandle()->installEventFilter(&m_overlayPresses);
    m_overlayPresses.presses = 0;
}

void tst_NotchWindow::cleanup()
{
    // The delegate goes first, while the window below still exists, and m_window is cleared
    // because it would dangle.
    m_delegate.reset();
    m_window = nullptr;
    // Drops the screens a test has set, so the next overlay is placed on the real one again.
    m_desktop->clearScreens();
    m_client.destroyWindow(m_below);
}

QRectF tst_NotchWindow::zoneOnScreen() const
{
    const std::optional<QRectF> zone = m_window->rootView().hoverMonitor().zone();
    // The monitor gives its zone with y growing upwards, while X counts down from the top. No zone
    // becomes an empty rectangle.
    return zone ? Platform::fromYUp(*zone, Platform::desktop().screens()) : QRectF();
}

QRectF tst_NotchWindow::pillOnScreen() const
{
    const NotchRootView &root = m_window->rootView();
    // The silhouette is in the view's own coordinates, so the view's position on the screen is
    // added.
    return root.silhouette().boundingRect().translated(root.mapToGlobal(QPoint(0, 0)));
}

void tst_NotchWindow::hoverAt(QPoint position, bool inside)
{
    m_client.movePointer(position);
    // The two waits follow the order of events: the monitor changes its value first, and the
    // window's click-through follows on a later turn of the event loop. A click sent between the
    // two could land on the wrong window.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->rootView().hoverMonitor().isInside(), inside, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->ignoresMouseEvents(), !inside, 10000);
}

void tst_NotchWindow::frameAfterStart()
{
    // 1280 x 800 primary: 640 wide, centred, 540 high from the top edge.
    QTRY_COMPARE_WITH_TIMEOUT(m_client.geometry(overlayId()), QRect(320, 0, 640, 540), 10000);
    QVERIFY(m_window->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(m_client.stackingOrder().constLast(), overlayId(), 10000);
    QVERIFY(m_window->ignoresMouseEvents());
    // Focus is checked on both sides, on the X server and in Qt, as the two are tracked
    // separately.
    QVERIFY(m_client.inputFocus() != overlayId());
    QCOMPARE(QGuiApplication::focusWindow(), nullptr);
}

void tst_NotchWindow::displayChangesMoveTheWindow()
{
    const WId id = m_window->winId();
    struct Case {
        Platform::ScreenList screens;
        QRect frame;
    };
    // 1000 wide gives x (1000 - 640) / 2 = 180. With two screens the one with an inset is chosen,
    // although it is not the first, and the window fills its 640. A screen of 500 narrows the
    // window to 500.
    const Case cases[] = {
        { { { QRect(0, 0, 1000, 800), 0 } }, QRect(180, 0, 640, 540) },
        { { { QRect(0, 0, 640, 800), 0 }, { QRect(640, 0, 640, 800), 25 } },
            QRect(640, 0, 640, 540) },
        { { { QRect(0, 0, 500, 800), 0 } }, QRect(0, 0, 500, 540) },
        // No screen at all: the window keeps its frame.
        { {}, QRect(0, 0, 500, 540) },
    };
    for (const Case &c : cases) {
        m_desktop->setScreens(c.screens);
        QTRY_COMPARE_WITH_TIMEOUT(m_client.geometry(overlayId()), c.frame, 10000);
    }
    // Returning to the real screens also shows that the window recovers its full width after the
    // narrow case and the case without screens.
    m_desktop->clearScreens();
    QTRY_COMPARE_WITH_TIMEOUT(m_client.geometry(overlayId()), QRect(320, 0, 640, 540), 10000);

    // Moved, not recreated; still the only overlay, still not focused.
    QCOMPARE(m_window->winId(), id);
    int overlays = 0;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (const QWidget *w : widgets)
        overlays += qobject_cast<const NotchWindow *>(w) != nullptr ? 1 : 0;
    QCOMPARE(overlays, 1);
    QCOMPARE(QGuiApplication::focusWindow(), nullptr);
}

void tst_NotchWindow::clicksOutsideThePillReachTheWindowBelow()
{
    // Inside the window's frame but outside the zone.
    const QRectF zone = zoneOnScreen();
    QVERIFY(!zone.isEmpty());
    const int centre = int(zone.center().x());
    // Three points lie one or so pixels past the bottom, left and right of the zone. The other two
    // are near the left side and on the last pixel of the frame, which spans x 320 to 959 and y 0
    // to 539.
    const QPoint outside[] = { QPoint(330, 300), QPoint(centre, int(zone.bottom()) + 1),
        QPoint(int(zone.left()) - 1, 10), QPoint(int(zone.right()) + 1, 10), QPoint(959, 539) };
    for (const QPoint p : outside)
        m_client.click(p);
    // Five clicks must give exactly five presses below, so none is swallowed by the transparent
    // part of the overlay.
    QTRY_COMPARE_WITH_TIMEOUT(belowPresses(), 5, 10000);
    QCOMPARE(overlayPresses(), 0);
    QVERIFY(m_window->ignoresMouseEvents());
}

void tst_NotchWindow::clicksInTheZoneReachTheOverlayOnceInteractive()
{
    const QPoint pill = pillOnScreen().center().toPoint();
    hoverAt(pill, true);
    m_client.click(pill);
    QTRY_COMPARE_WITH_TIMEOUT(overlayPresses(), 1, 10000);
    QCOMPARE(belowPresses(), 0);

    // Leaving makes the window click-through again.
    hoverAt(QPoint(330, 300), false);
    m_client.click(QPoint(330, 300));
    // The click on the pill left this count at 0, so the one press comes from the click after
    // leaving, and the overlay's own count stays at 1.
    QTRY_COMPARE_WITH_TIMEOUT(belowPresses(), 1, 10000);
    QCOMPARE(overlayPresses(), 1);
}

void tst_NotchWindow::neverTakesFocusAndTakesTheFirstClick()
{
    // Focus is given to another window first, so the later checks show that a click on the pill
    // leaves it there, and not just that the overlay has none.
    m_client.setInputFocus(m_below);
    QCOMPARE(m_client.inputFocus(), m_below);
    const QPoint pill = pillOnScreen().center().toPoint();
    hoverAt(pill, true);
    m_client.click(pill);
    QTRY_COMPARE_WITH_TIMEOUT(overlayPresses(), 1, 10000);
    QCOMPARE(belowPresses(), 0);
    QCOMPARE(m_client.inputFocus(), m_below);
    QCOMPARE(QGuiApplication::focusWindow(), nullptr);
    QVERIFY(!m_window->isActiveWindow());
}

void tst_NotchWindow::staysAboveWindowsThatComeLater()
{
    QTRY_COMPARE_WITH_TIMEOUT(m_client.stackingOrder().constLast(), overlayId(), 10000);
    const xcb_window_t later = m_client.createWindow(QRect(0, 0, 1280, 800), 0x00ff00);
    QTRY_COMPARE_WITH_TIMEOUT(m_client.stackingOrder().constLast(), overlayId(), 10000);
    // Raising an existing window is a different event from mapping a new one, and the pill has to
    // come back on top after both.
    m_client.raiseWindow(m_below);
    QTRY_COMPARE_WITH_TIMEOUT(m_client.stackingOrder().constLast(), overlayId(), 10000);
    m_client.destroyWindow(later);
}

void tst_NotchWindow::leavesAboveAWindowThatKeepsComingBack()
{
    QTRY_COMPARE_WITH_TIMEOUT(m_client.stackingOrder().constLast(), overlayId(), 10000);
    StackingClient other;
    QVERIFY(other.isValid());
    // The spy and the clock both start before the other window exists, so the signal cannot be
    // missed and the measured time is not shorter than the contest.
    QSignalSpy leftAbove(&m_window->stackingWatch(), &Platform::StackingWatch::leftAbove);
    QElapsedTimer fight;
    fight.start();
    const xcb_window_t keeper = other.createSelfRaisingWindow(QRect(400, 0, 480, 100), 0x0000ff);

    // A few raises each, spaced by the limit, and then the pill lets it be.
    QTRY_COMPARE_WITH_TIMEOUT(leftAbove.size(), 1, 10000);
    QCOMPARE(leftAbove.first().first().toUInt(), keeper);
    const Platform::RaiseLimiter::Limits limits;
    // Raises are at least minInterval apart, so a number of strikes has one gap fewer between
    // them: three strikes would need two intervals.
    QVERIFY(fight.elapsed() >= (limits.strikes - 1) * limits.minInterval.count());
    other.sync();
    qInfo("%d raises of the other window, %d ConfigureNotify on the root", other.selfRaises(),
        other.configureNotifies());
    QVERIFY(other.selfRaises() <= limits.strikes + 1);
    // A round restacks twice, once for the pill's raise and once for the other window's answer,
    // hence the factor of two. The extra round covers the raise made when the other window first
    // appears.
    QVERIFY(other.configureNotifies() <= 2 * (limits.strikes + 1));

    // Nothing is left in flight on either side.
    QVERIFY(!m_window->stackingWatch().isRaisePending());
    // Handles events that are already queued and then counts twice with both clients synchronised
    // in between. Equal counts mean that neither side is still answering the other.
    QCoreApplication::processEvents();
    other.sync();
    const int settled = other.configureNotifies();
    m_client.sync();
    QCoreApplication::processEvents();
    other.sync();
    QCOMPARE(other.configureNotifies(), settled);
    QCOMPARE(m_client.stackingOrder().constLast(), keeper);

    // An ordinary window that maps later is still put below the pill.
    const xcb_window_t later = m_client.createWindow(QRect(0, 0, 1280, 800), 0x00ff00);
    // The order is read anew on each poll. It runs from bottom to top, so a larger index means a
    // higher window.
    auto pillAboveLater = [&] {
        const QList<xcb_window_t> order = m_client.stackingOrder();
        return order.indexOf(overlayId()) > order.indexOf(later);
    };
    QTRY_VERIFY_WITH_TIMEOUT(pillAboveLater(), 10000);
    // Giving way to one window must not end the protection against others: the pill rises above
    // the new window while the keeper stays on top, and no second leftAbove is reported.
    QTRY_COMPARE_WITH_TIMEOUT(m_client.stackingOrder().constLast(), keeper, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->stackingWatch().isRaisePending(), 10000);
    QVERIFY(pillAboveLater());
    QCOMPARE(leftAbove.size(), 1);
    m_client.destroyWindow(later);
    other.destroySelfRaisingWindow();
}

void tst_NotchWindow::popupsStayAboveThePill()
{
    QTRY_COMPARE_WITH_TIMEOUT(m_client.stackingOrder().constLast(), overlayId(), 10000);
    QMenu menu;
    menu.addAction(u"Open Settings"_s);
    menu.popup(QPoint(560, 20));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    // The menu is a native window of its own, so its id can be looked up in the server's stacking
    // order.
    const auto menuId = xcb_window_t(menu.winId());
    QTRY_COMPARE_WITH_TIMEOUT(m_client.stackingOrder().constLast(), menuId, 10000);

    // A window that maps meanwhile brings the pill back up, under the menu still.
    const xcb_window_t later = m_client.createWindow(QRect(0, 0, 1280, 800), 0x00ff00);
    // Checks the top two places together. A pill that raised itself to the very top would cover
    // its own menu, and one that did not react would stay under the new window.
    auto menuThenPill = [&] {
        const QList<xcb_window_t> order = m_client.stackingOrder();
        return order.size() >= 2 && order.constLast() == menuId
            && order.at(order.size() - 2) == overlayId();
    };
    QTRY_VERIFY_WITH_TIMEOUT(menuThenPill(), 10000);
    menu.close();
    m_client.destroyWindow(later);
}

void tst_NotchWindow::hoverFollowsWarps_data()
{
    // Steps: m (XTEST move) or w (warp) to a place, then whether the pointer is inside.
    //   pill: the pill's middle; far: away from the window; window: in the window, off the zone
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("warped out of the window") << QStringList { u"m pill +"_s, u"w far -"_s };
    QTest::newRow("warped off the zone, in the window")
        << QStringList { u"m pill +"_s, u"w window -"_s };
    QTest::newRow("warped in") << QStringList { u"m far -"_s, u"w pill +"_s };
    // The last move goes to the same point as the first, with a warp in between. A monitor that
    // compared a move with the last moved position alone would take it for no change and stay
    // inside.
    QTest::newRow("moved back onto the last place seen")
        << QStringList { u"m far -"_s, u"w pill +"_s, u"m far -"_s };
    QTest::newRow("warps alone") << QStringList { u"w pill +"_s, u"w far -"_s, u"w pill +"_s,
        u"w window -"_s };
}

void tst_NotchWindow::hoverFollowsWarps()
{
    QFETCH(QStringList, steps);
    // Taken once before the first step, while the pill is at rest, so all steps with the same name
    // use the same point.
    const QPoint pill = pillOnScreen().center().toPoint();
    for (const QString &step : std::as_const(steps)) {
        const QStringList parts = step.split(u' ');
        // A step such as "w far -" splits into the kind of movement, the place and the expected
        // result. The place (330, 300) is inside the frame, ten pixels from its left edge, but far
        // below the pill.
        const QPoint place = parts.at(1) == u"pill"_s ? pill
            : parts.at(1) == u"far"_s                 ? QPoint(5, 795)
                                                      : QPoint(330, 300);
        if (parts.at(0) == u"w"_s)
            m_client.warpPointer(place);
        else
            m_client.movePointer(place);
        const bool inside = parts.at(2) == u"+"_s;
        QTRY_COMPARE_WITH_TIMEOUT(m_window->rootView().hoverMonitor().isInside(), inside, 10000);
        // Hovered, the window takes the clicks; else they pass through.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->ignoresMouseEvents(), !inside, 10000);
    }
}

void tst_NotchWindow::desktopAroundThePillStaysVisible()
{
    constexpr QRgb red = 0xffff0000;
    constexpr QRgb black = 0xff000000;
    // The pill's body is black; everything else of the window's frame, right next to the pill
    // too, shows the red window below.
    const QRect frame(320, 0, 640, 540);
    QImage shot;
    QRectF pill;
    // Callers pass screen coordinates, and the grabbed image starts at the frame's corner: (640,
    // 300) on the screen is pixel (320, 300) in the image.
    auto pixel
        = [&](qreal x, qreal y) { return shot.pixel(int(x) - frame.x(), int(y) - frame.y()); };
    // Outline and picture are both taken again on each poll, because the pill may still be
    // changing size; an old outline would sample the wrong pixels.
    auto looksRight = [&] {
        pill = pillOnScreen();
        shot = m_client.grab(frame);
        const qreal middle = pill.center().y();
        return pixel(pill.center().x(), middle) == black && pixel(pill.left() + 20, middle) == black
            && pixel(pill.right() - 20, middle) == black && pixel(pill.left() - 3, middle) == red
            && pixel(pill.right() + 3, middle) == red
            && pixel(pill.center().x(), pill.bottom() + 3) == red && pixel(330, 10) == red
            && pixel(640, 300) == red && pixel(955, 535) == red;
    };
    QTRY_VERIFY_WITH_TIMEOUT(looksRight(), 10000);
    // Keeps the last grab, the one that passed the check, under a name of its own for each of the
    // two builds.
    saveForPeople(shot,
        m_composited ? QStringLiteral("notch-window-composited.png")
                     : QStringLiteral("notch-window-plain.png"));
}

void tst_NotchWindow::followsTheCompositorComingAndGoing()
{
    // Without a compositor the window is cut to the pill; with one it keeps its whole frame.
    const QRect whole(0, 0, 640, 540);
    // The shape's extents are relative to the window, which starts at x 320, so the pill is
    // shifted by that much. They must cover the pill shrunk by one pixel and stay within the pill
    // grown by one, which leaves room for rounding at the edges.
    auto cutToPill = [&] {
        const QRect pill = pillOnScreen().translated(-320, 0).toAlignedRect();
        const QRect extents = m_client.boundingShapeExtents(overlayId());
        return pill.adjusted(1, 1, -1, -1).intersected(extents) == pill.adjusted(1, 1, -1, -1)
            && pill.adjusted(-1, -1, 1, 1).contains(extents);
    };
    // Here a running compositor owns the selection, so this build checks the uncut frame and
    // leaves the coming and going to the plain build.
    if (m_composited) {
        QTRY_COMPARE_WITH_TIMEOUT(m_client.boundingShapeExtents(overlayId()), whole, 10000);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(cutToPill(), 10000);
    // The test client just takes ownership of the selection and composites nothing. That is enough
    // for the overlay to drop its cut shape, and releasing the selection must bring the cut back.
    m_client.setCompositorSelectionOwned(true);
    QTRY_COMPARE_WITH_TIMEOUT(m_client.boundingShapeExtents(overlayId()), whole, 10000);
    m_client.setCompositorSelectionOwned(false);
    QTRY_VERIFY_WITH_TIMEOUT(cutToPill(), 10000);
}

QTEST_MAIN(tst_NotchWindow)
#include "tst_NotchWindow.moc"
