#include "overlay/PillAnimator.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

PillLayout layout(bool minimized, bool hovered, double lineWidth = 120)
{
    PillLayoutInput in;
    in.isMinimized = minimized;
    in.hovered = hovered;
    in.lineSize = QSizeF(lineWidth, 16);
    return layoutPill(in);
}

void runFor(PillAnimator &animator, double seconds)
{
    for (double t = 0; t < seconds; t += 1.0 / 60) {
        animator.advance(1.0 / 60);
    }
}

} // namespace

class tst_PillAnimator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstLayoutIsWhereThePillStarts()
    {
        PillAnimator animator;
        animator.setTarget(layout(false, false), u"one"_s, &PillSprings::morph);
        QVERIFY(!animator.isMoving());
        QCOMPARE(animator.frame().layout.size, QSizeF(272, 61));
        QCOMPARE(animator.frame().lines.size(), 1);
        QCOMPARE(animator.frame().lines.first().phase, 1.0);
    }

    void hoverGrowsWithItsSpring()
    {
        PillAnimator animator;
        animator.setTarget(layout(false, false), u"one"_s, nullptr);
        animator.setTarget(layout(false, true), u"one"_s, &PillSprings::hoverSpring);
        QVERIFY(animator.isMoving());
        QCOMPARE(animator.frame().layout.scale, 1.0);
        animator.advance(0.05);
        const PillFrame &mid = animator.frame();
        QVERIFY(mid.layout.scale > 1.0 && mid.layout.scale < 1.03);
        QVERIFY(mid.layout.shadow > 0 && mid.layout.shadow < 1);
        QVERIFY(mid.layout.size.height() > 61 && mid.layout.size.height() < 76);
        QVERIFY(mid.grabberOpacity > 0 && mid.grabberOpacity < 1);
        // The same line keeps its layer: no transition.
        QCOMPARE(mid.lines.size(), 1);
        QCOMPARE(mid.lines.first().phase, 1.0);
        runFor(animator, 3);
        QVERIFY(!animator.isMoving());
        QCOMPARE(animator.frame().layout.scale, 1.03);
        QCOMPARE(animator.frame().layout.size, QSizeF(272, 76));
    }

    void anotherLineReplacesTheLayer()
    {
        PillAnimator animator;
        animator.setTarget(layout(false, false), u"one"_s, nullptr);
        animator.setTarget(layout(false, false, 300), u"a much longer line"_s, &PillSprings::morph);
        QVERIFY(animator.isMoving());
        const QList<PillLineLayer> &lines = animator.frame().lines;
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).text, u"one"_s);
        QVERIFY(lines.at(0).leaving);
        QCOMPARE(lines.at(1).phase, 0.0);
        animator.advance(0.1);
        QVERIFY(animator.frame().lines.at(0).phase < 1);
        QVERIFY(animator.frame().lines.at(1).phase > 0);
        QVERIFY(animator.frame().layout.size.width() > 272);
        QVERIFY(animator.frame().layout.size.width() < 340);
        // Each layer stays centred in the pill as it widens.
        for (const PillLineLayer &line : animator.frame().lines) {
            QCOMPARE(line.frame.center().x(), animator.frame().layout.size.width() / 2);
        }
        runFor(animator, 3);
        QCOMPARE(animator.frame().lines.size(), 1);
        QCOMPARE(animator.frame().lines.first().text, u"a much longer line"_s);
        QCOMPARE(animator.frame().layout.size.width(), 340.0);
    }

    void minimisingRemovesTheLine()
    {
        PillAnimator animator;
        animator.setTarget(layout(false, false), u"one"_s, nullptr);
        animator.setTarget(layout(true, false), u"one"_s, &PillSprings::morph);
        QCOMPARE(animator.frame().lines.size(), 1);
        QVERIFY(animator.frame().lines.first().leaving);
        runFor(animator, 3);
        QVERIFY(animator.frame().lines.isEmpty());
        QCOMPARE(animator.frame().layout.size, QSizeF(272, 33));
    }

    void withoutAnimationEverythingJumps()
    {
        PillAnimator animator;
        animator.setTarget(layout(false, false), u"one"_s, nullptr);
        animator.setTarget(layout(true, true), u"two"_s, nullptr);
        QVERIFY(!animator.isMoving());
        QCOMPARE(animator.frame().layout.size, QSizeF(272, 48));
        QVERIFY(animator.frame().lines.isEmpty());
        QCOMPARE(animator.frame().grabberOpacity, 1.0);
    }

    void settleEndsEverything()
    {
        PillAnimator animator;
        animator.setTarget(layout(false, false), u"one"_s, nullptr);
        animator.setTarget(layout(false, true), u"two"_s, &PillSprings::morph);
        animator.settle();
        QVERIFY(!animator.isMoving());
        QCOMPARE(animator.frame().lines.size(), 1);
        QCOMPARE(animator.frame().lines.first().text, u"two"_s);
        QCOMPARE(animator.frame().layout, animator.target());
    }
};

QTEST_APPLESS_MAIN(tst_PillAnimator)
#include "tst_PillAnimator.moc"
