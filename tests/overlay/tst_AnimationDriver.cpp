#include "overlay/AnimationDriver.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

class tst_AnimationDriver final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Another wake-up takes the next frame with it only when that frame is due soon, and the
    // frames after it keep their times.
    void aWakeUpThatCameAnywayTakesTheFrameDueSoon()
    {
        AnimationDriver driver;
        qint64 now = 0;
        driver.setClock([&now] { return now; });
        driver.setFrameInterval(10s);
        QSignalSpy frames(&driver, &AnimationDriver::frame);

        driver.catchUp(1h);
        QCOMPARE(frames.count(), 0); // not running

        driver.wake(); // the first frame is due in 10 s
        driver.catchUp(5s);
        QCOMPARE(frames.count(), 0);

        now = 50'000'000;
        driver.catchUp(15s);
        QCOMPARE(frames.count(), 1);
        QCOMPARE(frames.takeFirst().at(0).toDouble(), 0.05); // by the frames' own clock
        QVERIFY(driver.isRunning());
        // The next is due where it always was, 20 s from the start, not 10 s from this frame.
        driver.catchUp(15s);
        QCOMPARE(frames.count(), 0);
        driver.catchUp(25s);
        QCOMPARE(frames.count(), 1);

        driver.stop();
        driver.catchUp(1h);
        QCOMPARE(frames.count(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_AnimationDriver)
#include "tst_AnimationDriver.moc"
