#include "overlay/WaveformTicker.h"

#include <QSignalSpy>
#include <QTest>

class tst_WaveformTicker final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stepsOnlyWhileRunning()
    {
        WaveformTicker ticker;
        qint64 now = 190'000'000; // 10 ms before the second step begins
        ticker.setClock([&now] { return now; });
        QCOMPARE(ticker.seconds(), 0.19);
        QVERIFY(!ticker.isRunning());

        QSignalSpy stepped(&ticker, &WaveformTicker::stepped);
        ticker.setRunning(true);
        QVERIFY(ticker.isRunning());
        QVERIFY(stepped.wait(1000));
        // It waits for the next step at once, by its own clock.
        QVERIFY(ticker.isRunning());

        ticker.setRunning(false);
        QVERIFY(!ticker.isRunning());
    }
};

QTEST_GUILESS_MAIN(tst_WaveformTicker)
#include "tst_WaveformTicker.moc"
