/*
 * Runs HoverMonitor against a fake desktop, where the test sets screens and pointer and fires the
 * global and local monitors by hand. An evaluation reads the pointer, compares it with the zone
 * around the pill and signals when the answer differs from the last one. A new fake is installed
 * for each test function and data row, before any monitor is built, so monitor counts and pointer
 * reads start from zero. The tests cover starting, crossings, size and screen changes, and the
 * removal of the monitors.
 */
#include "overlay/HoverMonitor.h"
#include "support/FakeDesktop.h"

#include <QSignalSpy>
#include <QTest>

using Platform::ScreenList;

namespace {

// A 900 x 600 primary: the zone of a 280 x 59 pill spans x 302..597 and the rows 0..66.
const ScreenList oneScreen { { QRect(0, 0, 900, 600), 0 } };

} // namespace

class tst_HoverMonitor final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void startsIdle();
    void startEvaluatesAtOnce_data();
    void startEvaluatesAtOnce();
    void publishesOnlyCrossings();
    void bothMonitorsEvaluate();
    void grownPillTakesEffectAtTheNextMove();
    void zoneLiesOnTheFirstNotchedScreen();
    void noScreenKeepsTheValue();
    void secondStartLeavesOnePair();
    void stopRemovesBoth();

private:
    std::unique_ptr<FakeDesktop> m_desktop;
    std::unique_ptr<ScopedDesktop> m_installed;
};

// The fake is filled before it is installed, and the pointer starts at (10, 300), outside the
// zone, so a plain start() publishes nothing.
void tst_HoverMonitor::init()
{
    m_desktop = std::make_unique<FakeDesktop>();
    m_desktop->setScreens(oneScreen);
    m_desktop->setPointerPosition(QPoint(10, 300));
    m_installed = std::make_unique<ScopedDesktop>(*m_desktop);
}

void tst_HoverMonitor::cleanup()
{
    // The installed desktop was built from *m_desktop, so it is taken down before the fake is
    // destroyed.
    m_installed.reset();
    m_desktop.reset();
}

void tst_HoverMonitor::startsIdle()
{
    HoverMonitor monitor;
    QCOMPARE(monitor.isInside(), false);
    QCOMPARE(monitor.currentSize(), QSizeF(280, 59));
    QCOMPARE(m_desktop->globalMonitorCount(), 0);
    QCOMPARE(m_desktop->localMonitorCount(), 0);
    // Construction alone does not read the pointer; the first read belongs to start().
    QCOMPARE(m_desktop->pointerReads(), 0);
}

void tst_HoverMonitor::startEvaluatesAtOnce_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<bool>("inside");
    QTest::newRow("top row, centre") << QPoint(450, 0) << true;
    // 280 plus 16 gives a zone 296 wide, centred on x 450: 450 - 148 = 302 is the first column and
    // 597 the last. The height is 59 plus 8, so row 66 is in and row 67 is out.
    QTest::newRow("left edge column") << QPoint(302, 30) << true;
    QTest::newRow("left of the zone") << QPoint(301, 30) << false;
    QTest::newRow("last column") << QPoint(597, 30) << true;
    QTest::newRow("right of the zone") << QPoint(598, 30) << false;
    QTest::newRow("lowest row") << QPoint(450, 66) << true;
    QTest::newRow("below the zone") << QPoint(450, 67) << false;
}

void tst_HoverMonitor::startEvaluatesAtOnce()
{
    QFETCH(QPoint, pointer);
    QFETCH(bool, inside);
    m_desktop->setPointerPosition(pointer);
    HoverMonitor monitor;
    QSignalSpy changes(&monitor, &HoverMonitor::isInsideChanged);
    monitor.start();
    QCOMPARE(monitor.isInside(), inside);
    // The value starts as false, so an evaluation that finds the pointer outside is no change and
    // emits nothing.
    QCOMPARE(changes.count(), inside ? 1 : 0);
}

void tst_HoverMonitor::publishesOnlyCrossings()
{
    HoverMonitor monitor;
    monitor.start();
    QSignalSpy changes(&monitor, &HoverMonitor::isInsideChanged);
    QList<bool> seen;
    connect(
        &monitor, &HoverMonitor::isInsideChanged, this, [&] { seen.append(monitor.isInside()); });

    // The first point is outside like the start. (400, 10) enters, the next three stay inside in
    // silence, (700, 60) leaves, (800, 300) stays out and (450, 5) enters again: three signals for
    // eight moves.
    for (const QPoint p : { QPoint(20, 20), QPoint(400, 10), QPoint(410, 12), QPoint(450, 40),
             QPoint(500, 60), QPoint(700, 60), QPoint(800, 300), QPoint(450, 5) }) {
        m_desktop->setPointerPosition(p);
        m_desktop->fireGlobal();
    }
    QCOMPARE(seen, (QList<bool> { true, false, true }));
    QCOMPARE(changes.count(), 3);
}

void tst_HoverMonitor::bothMonitorsEvaluate()
{
    HoverMonitor monitor;
    monitor.start();
    // The local monitor reports the entry and the global one the exit, so either of them must be
    // able to change the value.
    m_desktop->setPointerPosition(QPoint(450, 10));
    m_desktop->fireLocal();
    QCOMPARE(monitor.isInside(), true);
    m_desktop->setPointerPosition(QPoint(450, 300));
    m_desktop->fireGlobal();
    QCOMPARE(monitor.isInside(), false);
}

void tst_HoverMonitor::grownPillTakesEffectAtTheNextMove()
{
    HoverMonitor monitor;
    // Just below the starting zone, inside the zone of a 100-high pill.
    m_desktop->setPointerPosition(QPoint(450, 80));
    monitor.start();
    QSignalSpy changes(&monitor, &HoverMonitor::isInsideChanged);
    // A new size is stored without an evaluation. The zone is now 108 high, so row 80 lies inside
    // it, yet the value stays false until a monitor fires.
    monitor.setCurrentSize(QSizeF(400, 100));
    QCOMPARE(monitor.isInside(), false);
    QCOMPARE(changes.count(), 0);
    m_desktop->fireGlobal();
    QCOMPARE(monitor.isInside(), true);
    QCOMPARE(changes.count(), 1);
}

void tst_HoverMonitor::zoneLiesOnTheFirstNotchedScreen()
{
    // Primary without inset; two screens to its right with insets: the first of them wins.
    m_desktop->setScreens({ { QRect(0, 0, 900, 600), 0 }, { QRect(900, 0, 1000, 700), 30 },
        { QRect(1900, 0, 800, 600), 30 } });
    // The zone is centred on x 900 + 500 = 1400, hence 1400 - 148 = 1252. Its y counts upwards
    // from the bottom of the primary, which is 600 high: 600 - 67 = 533, although the notched
    // screen is 700 high.
    HoverMonitor monitor;
    QCOMPARE(monitor.zone(), QRectF(1252, 533, 296, 67));
    m_desktop->setPointerPosition(QPoint(1400, 5));
    monitor.start();
    QCOMPARE(monitor.isInside(), true);
    // This is the top centre of the third screen, and (450, 5) below is that of the primary.
    // Neither has a zone of its own.
    m_desktop->setPointerPosition(QPoint(2300, 5));
    m_desktop->fireGlobal();
    QCOMPARE(monitor.isInside(), false);
    m_desktop->setPointerPosition(QPoint(450, 5));
    m_desktop->fireGlobal();
    QCOMPARE(monitor.isInside(), false);
}

void tst_HoverMonitor::noScreenKeepsTheValue()
{
    m_desktop->setPointerPosition(QPoint(450, 10));
    HoverMonitor monitor;
    monitor.start();
    QVERIFY(monitor.isInside());
    // Without a screen there is no zone to compare with, so an evaluation leaves the last value
    // alone, even though the pointer has moved far off.
    m_desktop->setScreens({});
    QSignalSpy changes(&monitor, &HoverMonitor::isInsideChanged);
    m_desktop->setPointerPosition(QPoint(10, 500));
    m_desktop->fireGlobal();
    QCOMPARE(monitor.isInside(), true);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(monitor.zone(), std::nullopt);
}

void tst_HoverMonitor::secondStartLeavesOnePair()
{
    HoverMonitor monitor;
    monitor.start();
    QCOMPARE(m_desktop->pointerReads(), 1);
    monitor.start();
    QCOMPARE(m_desktop->globalMonitorCount(), 1);
    QCOMPARE(m_desktop->localMonitorCount(), 1);
    // It evaluated once more, and one move is one evaluation.
    QCOMPARE(m_desktop->pointerReads(), 2);
    // One read for the global and one for the local event take the count from 2 to 4. A pair left
    // over from the first start() would read again for the same events.
    m_desktop->fireGlobal();
    m_desktop->fireLocal();
    QCOMPARE(m_desktop->pointerReads(), 4);
}

void tst_HoverMonitor::stopRemovesBoth()
{
    {
        HoverMonitor monitor;
        monitor.start();
        monitor.stop();
        QCOMPARE(m_desktop->globalMonitorCount(), 0);
        QCOMPARE(m_desktop->localMonitorCount(), 0);
        // Started again so that the end of the scope has monitors to remove; after stop() alone
        // the checks below would say nothing about the destructor.
        monitor.start();
    }
    // Destroyed with the object that installed them.
    QCOMPARE(m_desktop->globalMonitorCount(), 0);
    QCOMPARE(m_desktop->localMonitorCount(), 0);
}

QTEST_GUILESS_MAIN(tst_HoverMonitor)
#include "tst_HoverMonitor.moc"
