#include "platform/RaiseLimiter.h"

#include <QTest>

using Platform::RaiseLimiter;
using Answer = RaiseLimiter::Answer;
using namespace Qt::StringLiterals;

// The limiter fed a script of stacking events, with the default limits: a raise at most every
// 250 ms, three quick returns (within 1 s of a raise) and a window is left above for 30 s.
//   r<ms>           a raise went out
//   c<W><ms>=<a>    window W covered; the answer: R raise, L leave above, G give up
//   w<ms>=<ms>      the wait before the next raise may go out
//   f<W>            window W is gone
class tst_RaiseLimiter final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void script_data();
    void script();
};

void tst_RaiseLimiter::script_data()
{
    QTest::addColumn<QString>("steps");
    QTest::newRow("the first cover raises at once") << u"cA0=R w0=0"_s;
    QTest::newRow("raises are a quarter of a second apart")
        << u"r0 cA10=R w10=240 w249=1 w250=0 r250 cB600=R w600=0"_s;
    QTest::newRow("a window that keeps coming back is left above")
        << u"cF0=R r0 cF2=R r250 cF252=R r500 cF502=G cF600=L cF5000=L"_s;
    QTest::newRow("only until the back-off ends")
        << u"r0 cF2=R r250 cF252=R r500 cF502=G cF30501=L cF30502=R r30502 cF30503=R"_s;
    QTest::newRow("another window is still answered meanwhile")
        << u"r0 cF2=R r250 cF252=R r500 cF502=G cX4000=R r4000 cF4001=L cX9000=R"_s;
    QTest::newRow("slow returns are ordinary covers")
        << u"r0 cA1001=R r1001 cA2002=R r2002 cA3003=R r3003 cA4004=R"_s;
    QTest::newRow("several events of one move above count once")
        << u"r0 cF1=R cF2=R cF3=R r250 cF251=R cF252=R r500 cF501=G"_s;
    QTest::newRow("a slow return starts the count again")
        << u"r0 cF2=R r250 cF252=R r500 cF1600=R r1600 cF1602=R r1850 cF1852=R r2100 cF2102=G"_s;
    QTest::newRow("a window that is gone starts again")
        << u"r0 cF2=R r250 cF252=R fF r500 cF502=R r750 cF752=R r1000 cF1002=G"_s;
    QTest::newRow("returns are counted for each window")
        << u"r0 cF2=R cG3=R r250 cF252=R cG253=R r500 cF502=G cG503=G cX504=R"_s;
}

void tst_RaiseLimiter::script()
{
    QFETCH(QString, steps);
    RaiseLimiter limiter;
    const RaiseLimiter::Clock::time_point start;
    const auto at = [&](QStringView ms) { return start + std::chrono::milliseconds(ms.toInt()); };
    const auto windowOf = [](QChar name) { return unsigned(name.unicode()); };

    const QStringList parts = steps.split(u' ');
    for (const QString &step : parts) {
        const QStringView s(step);
        const qsizetype eq = s.indexOf(u'=');
        switch (s.front().unicode()) {
        case 'r': limiter.raised(at(s.mid(1))); break;
        case 'f': limiter.forget(windowOf(s.at(1))); break;
        case 'w':
            QVERIFY2(limiter.untilNextRaise(at(s.mid(1, eq - 1))).count() == s.mid(eq + 1).toInt(),
                qPrintable(step));
            break;
        case 'c': {
            const unsigned window = windowOf(s.at(1));
            const auto now = at(s.mid(2, eq - 2));
            const Answer answer = limiter.covered(window, now);
            const Answer expected = s.back() == u'R' ? Answer::Raise
                : s.back() == u'L'                   ? Answer::LeaveAbove
                                                     : Answer::GiveUp;
            QVERIFY2(answer == expected, qPrintable(step));
            QCOMPARE(limiter.isLeftAbove(window, now), answer != Answer::Raise);
            break;
        }
        default: QFAIL(qPrintable(step));
        }
    }
}

QTEST_APPLESS_MAIN(tst_RaiseLimiter)
#include "tst_RaiseLimiter.moc"
