/*
 * Checks the pill's state logic as plain values: what a fresh state holds, what it hands to the
 * layout, and how a change becomes a commit plan. The plan cases are a table, and commitPlans()
 * feeds each row to planCommit(). Together the rows fix an order of precedence: with nothing
 * committed yet the pill is laid out without animation, a different key morphs, an equal key with
 * a moved target uses the spring that was asked for, and an equal key with an unmoved target does
 * nothing.
 */
#include "overlay/PillViewState.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(PillCommitKey)
Q_DECLARE_METATYPE(std::optional<PillCommitKey>)

namespace {

// Stands in for a spring in the data rows, where a readable value is handier than a pointer;
// spring() maps it to the address planCommit() takes.
enum class Asked { None, Hover, PulseOn };

// Returns the address of the shared PillSprings object, not a copy, because commitPlans() compares
// pointers. None gives null, which stands for "no animation" both as input and as expected result.
const SpringAnimation *spring(Asked asked)
{
    switch (asked) {
    case Asked::Hover: return &PillSprings::hoverSpring;
    case Asked::PulseOn: return &PillSprings::pulseOn;
    case Asked::None: break;
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Asked)

class tst_PillViewState final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsCompactAndQuiet()
    {
        const PillViewState state;
        QVERIFY(!state.isMinimized && !state.playPulse && !state.hovered && !state.isArtExpanded);
        QVERIFY(!state.grabberHovered && !state.coverHovered && !state.waveformHovered);
        QVERIFY(!state.committed);
        QCOMPARE(state.key(u"a line"_s), (PillCommitKey { u"a line"_s, false, false }));
    }

    void layoutInputCarriesTheFlags()
    {
        PillViewState state;
        state.isMinimized = true;
        state.hovered = true;
        state.coverHovered = true;
        // Not part of the layout: the glyph swaps without one.
        state.waveformHovered = true;
        // The three sizes all differ, so two of them swapped on the way into the layout input
        // would fail the comparisons below.
        const PillLayoutInput in = state.layoutInput({ 100, 16 }, { 120, 19 }, { 352, 400 });
        QVERIFY(in.isMinimized && in.hovered && in.coverHovered);
        QVERIFY(!in.playPulse && !in.isArtExpanded && !in.grabberHovered);
        QCOMPARE(in.lineSize, QSizeF(100, 16));
        QCOMPARE(in.artLineSize, QSizeF(120, 19));
        QCOMPARE(in.artContentSize, QSizeF(352, 400));
    }

    void commitPlans_data()
    {
        QTest::addColumn<std::optional<PillCommitKey>>("committed");
        QTest::addColumn<PillCommitKey>("next");
        QTest::addColumn<bool>("targetChanged");
        QTest::addColumn<Asked>("asked");
        QTest::addColumn<bool>("laysOut");
        QTest::addColumn<bool>("morphs");
        QTest::addColumn<Asked>("animatesWith");

        const PillCommitKey line { u"One"_s, false, false };
        const PillCommitKey other { u"Two"_s, false, false };
        const PillCommitKey minimised { u"One"_s, true, false };
        const PillCommitKey art { u"One"_s, false, true };
        const std::optional<PillCommitKey> none;

        // Where the pill starts: laid out, jumping, whatever the change asked for.
        QTest::newRow("first commit")
            << none << line << true << Asked::Hover << true << false << Asked::None;
        // The next key equals a default one and the target did not move, yet a layout is expected:
        // an empty optional must not be treated like a committed empty key.
        QTest::newRow("first commit, empty line")
            << none << PillCommitKey {} << false << Asked::None << true << false << Asked::None;
        // A changed key morphs the whole update, also when the layout did not move.
        QTest::newRow("new line") << std::optional(line) << other << true << Asked::None << true
                                  << true << Asked::None;
        QTest::newRow("new line over a hover")
            << std::optional(line) << other << true << Asked::Hover << true << true << Asked::None;
        // Only the minimised flag differs. That alone makes the keys unequal, so a layout and a
        // morph are due although targetChanged is false.
        QTest::newRow("minimised, same target") << std::optional(line) << minimised << false
                                                << Asked::None << true << true << Asked::None;
        QTest::newRow("art state closes")
            << std::optional(art) << line << true << Asked::PulseOn << true << true << Asked::None;
        // Same key: the change's own animation, or nothing at all.
        QTest::newRow("hover moves the target")
            << std::optional(line) << line << true << Asked::Hover << true << false << Asked::Hover;
        QTest::newRow("pulse moves the target")
            << std::optional(art) << art << true << Asked::PulseOn << true << false
            << Asked::PulseOn;
        QTest::newRow("refresh without an animation")
            << std::optional(line) << line << true << Asked::None << true << false << Asked::None;
        // The asked spring is dropped here: with no layout there is nothing to animate, so the
        // plan's animation must be null even though Hover was passed in.
        QTest::newRow("nothing changed") << std::optional(line) << line << false << Asked::Hover
                                         << false << false << Asked::None;
    }

    void commitPlans()
    {
        QFETCH(std::optional<PillCommitKey>, committed);
        QFETCH(PillCommitKey, next);
        QFETCH(bool, targetChanged);
        QFETCH(Asked, asked);
        QFETCH(bool, laysOut);
        QFETCH(bool, morphs);
        QFETCH(Asked, animatesWith);

        const PillCommitPlan plan = planCommit(committed, next, targetChanged, spring(asked));
        QCOMPARE(plan.laysOut, laysOut);
        // When morphs is set it decides alone and the row's animatesWith is ignored. For "new line
        // over a hover", One to Two with Hover asked must give the address of PillSprings::morph,
        // not of hoverSpring.
        QCOMPARE(plan.animation, morphs ? &PillSprings::morph : spring(animatesWith));
    }
};

QTEST_APPLESS_MAIN(tst_PillViewState)
#include "tst_PillViewState.moc"
