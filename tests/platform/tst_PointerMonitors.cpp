#include "platform/PointerMonitors.h"
#include "support/X11TestClient.h"

#include <QGuiApplication>
#include <QRasterWindow>
#include <QTest>

namespace {

// A window of this application's own at the top left, shown.
class OwnWindow final : public QRasterWindow
{
public:
    OwnWindow()
    {
        setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setGeometry(0, 0, 200, 200);
        show();
    }
};

} // namespace

// The real monitors on the test's X server, driven by another client through XTEST and warps.
class tst_PointerMonitors final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void globalWakesOnMovesAndRestsAgain();
    void globalIgnoresDrags();
    void globalAnswersEveryWake();
    void localHearsPlainMovesOverOwnWindows();
    void localHearsThePointerWarpedInAndOut();

private:
    X11TestClient m_client;
};

void tst_PointerMonitors::initTestCase()
{
    QVERIFY(m_client.isValid());
}

void tst_PointerMonitors::init()
{
    m_client.movePointer(QPoint(5, 700));
}

void tst_PointerMonitors::globalWakesOnMovesAndRestsAgain()
{
    int calls = 0;
    Platform::GlobalPointerMonitor monitor([&] { ++calls; });
    QVERIFY(monitor.isAvailable());
    QVERIFY(!monitor.isPolling());

    m_client.movePointer(QPoint(100, 100));
    QTRY_VERIFY_WITH_TIMEOUT(calls >= 1, 10000);
    // At rest the poll stops and raw events are armed again, so that the next move wakes it,
    // a relative one too.
    QTRY_VERIFY_WITH_TIMEOUT(!monitor.isPolling(), 10000);
    const int atRest = calls;
    m_client.movePointerBy(QPoint(7, 3));
    QTRY_VERIFY_WITH_TIMEOUT(calls > atRest, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!monitor.isPolling(), 10000);
}

void tst_PointerMonitors::globalIgnoresDrags()
{
    int calls = 0;
    Platform::GlobalPointerMonitor monitor([&] { ++calls; });
    m_client.pressButton();
    for (int i = 1; i <= 5; ++i)
        m_client.movePointer(QPoint(100 + 20 * i, 100));
    QTRY_VERIFY_WITH_TIMEOUT(monitor.isPolling(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!monitor.isPolling(), 10000);
    m_client.releaseButton();
    QCOMPARE(calls, 0);
    // A plain move afterwards counts again.
    m_client.movePointer(QPoint(300, 300));
    QTRY_VERIFY_WITH_TIMEOUT(calls >= 1, 10000);
}

void tst_PointerMonitors::globalAnswersEveryWake()
{
    int calls = 0;
    Platform::GlobalPointerMonitor monitor([&] { ++calls; });
    m_client.movePointer(QPoint(100, 100));
    QTRY_VERIFY_WITH_TIMEOUT(calls >= 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!monitor.isPolling(), 10000);

    // A warp wakes nothing; the next move, back onto the last position seen, still counts.
    m_client.warpPointer(QPoint(640, 10));
    const int afterWarp = calls;
    m_client.movePointer(QPoint(100, 100));
    QTRY_VERIFY_WITH_TIMEOUT(calls > afterWarp, 10000);
}

void tst_PointerMonitors::localHearsPlainMovesOverOwnWindows()
{
    OwnWindow window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    int calls = 0;
    Platform::LocalPointerMonitor monitor([&] { ++calls; });
    // Qt folds consecutive moves into one: wait for each.
    m_client.movePointer(QPoint(50, 50));
    QTRY_VERIFY_WITH_TIMEOUT(calls >= 1, 10000);
    m_client.movePointer(QPoint(60, 60));
    QTRY_VERIFY_WITH_TIMEOUT(calls >= 2, 10000);

    // Moves with a button held do not count; the press and release do not either.
    struct Counter final : QObject {
        int presses = 0;
        int moves = 0;
        int releases = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            presses += event->type() == QEvent::MouseButtonPress ? 1 : 0;
            moves += event->type() == QEvent::MouseMove ? 1 : 0;
            releases += event->type() == QEvent::MouseButtonRelease ? 1 : 0;
            return false;
        }
    } seen;
    window.installEventFilter(&seen);
    m_client.pressButton();
    QTRY_COMPARE_WITH_TIMEOUT(seen.presses, 1, 10000);
    const int before = calls;
    m_client.movePointer(QPoint(80, 80));
    QTRY_VERIFY_WITH_TIMEOUT(seen.moves >= 1, 10000);
    m_client.movePointer(QPoint(90, 90));
    QTRY_VERIFY_WITH_TIMEOUT(seen.moves >= 2, 10000);
    m_client.releaseButton();
    QTRY_COMPARE_WITH_TIMEOUT(seen.releases, 1, 10000);
    QCOMPARE(calls, before);
}

void tst_PointerMonitors::localHearsThePointerWarpedInAndOut()
{
    OwnWindow window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    int calls = 0;
    Platform::LocalPointerMonitor monitor([&] { ++calls; });
    m_client.warpPointer(QPoint(50, 50));
    QTRY_VERIFY_WITH_TIMEOUT(calls >= 1, 10000);
    const int inside = calls;
    m_client.warpPointer(QPoint(600, 600));
    QTRY_VERIFY_WITH_TIMEOUT(calls > inside, 10000);
}

QTEST_MAIN(tst_PointerMonitors)
#include "tst_PointerMonitors.moc"
