/*
 * Checks the spring solver and the stateful Spring built around it. Spring::solve() is compared
 * with a numerical integration and with hand-derived values, which covers the formula for damping
 * below, at and above critical. The remaining tests drive a Spring through animateTo(), moveTo()
 * and advance(), and check when it overshoots, stops, keeps its velocity or jumps. Time enters
 * only as the seconds given to advance(), so the results do not depend on a clock.
 */
#include "overlay/Spring.h"

#include <QTest>

#include <cmath>
#include <numbers>

namespace {

// The oscillator x'' = -w0^2 x - 2 z w0 x' integrated numerically, as an independent reference.
Spring::Motion integrate(const SpringAnimation &a, double x, double v, double t)
{
    // Response is the undamped period in seconds, so 0.5 gives an angular frequency of about 12.57
    // per second.
    const double w0 = 2 * std::numbers::pi / a.response;
    const double z = a.dampingFraction;
    auto acc = [&](double px, double pv) { return -w0 * w0 * px - 2 * z * w0 * pv; };
    // The steps are very short, 7.5 microseconds for t = 0.15, which keeps the integration error
    // well below the tolerances used in the comparison.
    const int steps = 20000;
    const double h = t / steps;
    for (int i = 0; i < steps; ++i) {
        // Classic fourth-order Runge-Kutta: the slopes at the start, twice at the middle and at
        // the end are weighted 1, 2, 2, 1. All of them must come from the old x and v, so both are
        // updated only afterwards.
        const double k1x = v, k1v = acc(x, v);
        const double k2x = v + h / 2 * k1v, k2v = acc(x + h / 2 * k1x, v + h / 2 * k1v);
        const double k3x = v + h / 2 * k2v, k3v = acc(x + h / 2 * k2x, v + h / 2 * k2v);
        const double k4x = v + h * k3v, k4v = acc(x + h * k3x, v + h * k3v);
        x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return { x, v };
}

} // namespace

class tst_Spring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closedFormMatchesTheOscillator_data()
    {
        QTest::addColumn<double>("response");
        QTest::addColumn<double>("damping");
        QTest::addColumn<double>("x0");
        QTest::addColumn<double>("v0");
        QTest::addColumn<double>("t");
        // The rows span damping below, at and above 1, because the closed-form solution has a
        // different shape in each range. x0 is the distance from the target, so it may be
        // negative, and v0 may point towards or away from it.
        QTest::newRow("morph from rest") << 0.42 << 0.72 << 40.0 << 0.0 << 0.15;
        QTest::newRow("hover, moving") << 0.34 << 0.82 << -0.03 << 0.4 << 0.2;
        QTest::newRow("pulse on, late") << 0.1 << 0.5 << 0.06 << 0.0 << 0.3;
        QTest::newRow("critical") << 0.5 << 1.0 << 1.0 << -3.0 << 0.25;
        QTest::newRow("overdamped") << 0.5 << 1.6 << 1.0 << 2.0 << 0.4;
    }
    void closedFormMatchesTheOscillator()
    {
        QFETCH(double, response);
        QFETCH(double, damping);
        QFETCH(double, x0);
        QFETCH(double, v0);
        QFETCH(double, t);
        const SpringAnimation a { response, damping };
        const Spring::Motion exact = Spring::solve(a, x0, v0, t);
        const Spring::Motion reference = integrate(a, x0, v0, t);
        QVERIFY2(std::abs(exact.displacement - reference.displacement) < 1e-6,
            qPrintable(QString::number(exact.displacement - reference.displacement)));
        QVERIFY(std::abs(exact.velocity - reference.velocity) < 1e-5);
    }

    void knownValues()
    {
        // Unit response, damping 0.5, released from 1 at rest: e^(-pi t)(cos wd t + pi/wd sin wd
        // t).
        const Spring::Motion m = Spring::solve({ 1.0, 0.5 }, 1, 0, 0.5);
        // By hand: e^(-1.5708) = 0.2079 and wd = 5.4414, so the bracket is -0.9127 + 0.5774 x
        // 0.4086 = -0.6768 and the product is -0.1407. The negative sign means the spring is
        // already past its target.
        QVERIFY(std::abs(m.displacement - (-0.1407)) < 1e-5);
        // Critically damped: e^(-w0 t)(1 + w0 t).
        const double w0t = 2 * std::numbers::pi * 0.3;
        // Here w0 t is about 1.885, so the expected value is 0.1518 x 2.885, about 0.438.
        QVERIFY(std::abs(Spring::solve({ 1.0, 1.0 }, 1, 0, 0.3).displacement
                    - std::exp(-w0t) * (1 + w0t))
            < 1e-12);
    }

    void overshootsOnlyBelowCriticalDamping_data()
    {
        QTest::addColumn<double>("damping");
        QTest::addColumn<bool>("overshoots");
        QTest::newRow("morph") << 0.72 << true;
        QTest::newRow("pulse") << 0.5 << true;
        QTest::newRow("critical") << 1.0 << false;
        QTest::newRow("overdamped") << 1.4 << false;
    }
    void overshootsOnlyBelowCriticalDamping()
    {
        QFETCH(double, damping);
        QFETCH(bool, overshoots);
        Spring spring(0);
        spring.animateTo(1, { 0.42, damping });
        double highest = 0;
        // At most 200 steps of 1/120 s, about 1.7 s, which includes the first and highest peak.
        for (int i = 0; i < 200 && spring.isMoving(); ++i) {
            spring.advance(1.0 / 120);
            highest = std::max(highest, spring.value());
        }
        // The margin of 0.0005 absorbs rounding near the target. Real overshoot is far larger:
        // about 3.8 % at damping 0.72 and 16 % at 0.5.
        QCOMPARE(highest > 1.0005, overshoots);
    }

    void settlesOnTheTarget()
    {
        Spring spring(10, 0.01);
        spring.animateTo(50, { 0.42, 0.72 });
        QVERIFY(spring.isMoving());
        int frames = 0;
        // The cap of 1000 frames turns a spring that never settles into a failed check instead of
        // a hang.
        while (spring.isMoving() && frames < 1000) {
            spring.advance(1.0 / 60);
            ++frames;
        }
        QVERIFY(!spring.isMoving());
        QCOMPARE(spring.value(), 50.0);
        // Stopping has to set the velocity to zero; one that had merely decayed to a small value
        // would not compare equal.
        QCOMPARE(spring.velocity(), 0.0);
        // About a second and a half for 40 points at this response; never endless.
        QVERIFY2(frames > 20 && frames < 150, qPrintable(QString::number(frames)));
    }

    void frameRateDoesNotChangeTheCurve()
    {
        Spring coarse(0);
        Spring fine(0);
        coarse.animateTo(1, PillSprings::morph);
        fine.animateTo(1, PillSprings::morph);
        coarse.advance(0.25);
        // Sixty short steps cover the same 0.25 s as the single long one. They agree to within
        // rounding only if advance() solves the motion exactly; a step-by-step approximation would
        // drift apart.
        for (int i = 0; i < 60; ++i)
            fine.advance(0.25 / 60);
        QVERIFY(std::abs(coarse.value() - fine.value()) < 1e-9);
        QVERIFY(std::abs(coarse.velocity() - fine.velocity()) < 1e-9);
    }

    void retargetingKeepsTheVelocity()
    {
        Spring spring(0);
        spring.animateTo(1, PillSprings::hoverSpring);
        spring.advance(0.05);
        const double value = spring.value();
        const double velocity = spring.velocity();
        QVERIFY(velocity > 0);
        spring.animateTo(0, PillSprings::hoverSpring);
        // Changing the target must not move the value or reset the speed by itself; only advance()
        // does that, so an interrupted animation shows no jolt.
        QCOMPARE(spring.value(), value);
        QCOMPARE(spring.velocity(), velocity);
        // Still moving away from the new target for a moment.
        spring.advance(0.005);
        QVERIFY(spring.value() > value);
    }

    void noAnimationJumps()
    {
        Spring spring(0);
        spring.animateTo(1, PillSprings::morph);
        spring.advance(0.05);
        // A null animation means jump: the value lands on 3 and the running motion is dropped
        // along with its velocity.
        spring.moveTo(3, nullptr);
        QCOMPARE(spring.value(), 3.0);
        QCOMPARE(spring.velocity(), 0.0);
        QVERIFY(!spring.isMoving());
        // A target it already rests on starts nothing.
        spring.animateTo(3, PillSprings::morph);
        QVERIFY(!spring.isMoving());
    }
};

QTEST_APPLESS_MAIN(tst_Spring)
#include "tst_Spring.moc"
