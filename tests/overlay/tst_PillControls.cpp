#include "overlay/PillControls.h"

#include <QTest>

using namespace PillControls;

Q_DECLARE_METATYPE(PillControls::Target)

class tst_PillControls final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tapRunsOnlyItsOwnAction_data()
    {
        QTest::addColumn<Target>("target");
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<bool>("artExpanded");
        QTest::addColumn<bool>("nextMinimized");
        QTest::addColumn<bool>("nextArtExpanded");
        QTest::addColumn<bool>("togglesPlayback");

        QTest::newRow("content, compact")
            << Target::Content << false << false << true << false << false;
        QTest::newRow("content, minimised")
            << Target::Content << true << false << false << false << false;
        QTest::newRow("glyph, compact")
            << Target::Glyph << false << false << false << false << true;
        QTest::newRow("glyph, minimised")
            << Target::Glyph << true << false << true << false << true;
        QTest::newRow("glyph, art") << Target::Glyph << false << true << false << true << true;
        QTest::newRow("cover anchor, compact")
            << Target::CoverAnchor << false << false << false << true << false;
        QTest::newRow("cover anchor, minimised: restores and opens at once")
            << Target::CoverAnchor << true << false << false << true << false;
        QTest::newRow("grabber, compact")
            << Target::Grabber << false << false << true << false << false;
        QTest::newRow("grabber, minimised")
            << Target::Grabber << true << false << false << false << false;
        QTest::newRow("grabber, art: closes, keeps minimised")
            << Target::Grabber << true << true << true << false << false;
        QTest::newRow("grabber, art")
            << Target::Grabber << false << true << false << false << false;
        QTest::newRow("art anchor")
            << Target::ArtAnchor << false << true << false << false << false;
        QTest::newRow("art anchor, minimised underneath")
            << Target::ArtAnchor << true << true << true << false << false;
        QTest::newRow("nothing") << Target::None << true << false << true << false << false;
    }

    void tapRunsOnlyItsOwnAction()
    {
        QFETCH(Target, target);
        QFETCH(bool, minimized);
        QFETCH(bool, artExpanded);
        QFETCH(bool, nextMinimized);
        QFETCH(bool, nextArtExpanded);
        QFETCH(bool, togglesPlayback);

        const TapResult result = tap(target, { minimized, artExpanded });
        QCOMPARE(result.flags, (Flags { nextMinimized, nextArtExpanded }));
        QCOMPARE(result.togglesPlayback, togglesPlayback);
        QCOMPARE(result.changesState, target != Target::None && target != Target::Glyph);
    }

    void grabberAfterClosingTheArtStateTogglesAgain()
    {
        Flags flags { true, true };
        flags = tap(Target::Grabber, flags).flags;
        QCOMPARE(flags, (Flags { true, false }));
        flags = tap(Target::Grabber, flags).flags;
        QCOMPARE(flags, (Flags { false, false }));
    }

    void hoverKeepsTheFlagsOfControlsNotShown()
    {
        Frames frames;
        frames.glyph = QRectF(100, 10, 16, 16);
        frames.grabber = QRectF(50, 40, 36, 5);
        frames.coverAnchor = QRectF(10, 8, 19, 20);

        Hover hovered = hover(frames, QPointF(60, 30), {});
        QCOMPARE(hovered, (Hover { false, false, true }));
        hovered = hover(frames, QPointF(95, 5), hovered);
        QCOMPARE(hovered, (Hover { false, true, false }));

        // The grabber leaves the tree while its flag is set: the flag stays as it was.
        hovered = hover(frames, QPointF(60, 30), hovered);
        frames.grabber.reset();
        hovered = hover(frames, QPointF(15, 10), hovered);
        QCOMPARE(hovered, (Hover { true, false, true }));
        hovered = hover(frames, std::nullopt, hovered);
        QCOMPARE(hovered, (Hover { false, false, true }));
    }
};

QTEST_APPLESS_MAIN(tst_PillControls)
#include "tst_PillControls.moc"
