// Every state of the pill reached with the mouse, as a user would: the fake player on the
// session bus, the lyrics and the cover from a loopback server, the real overlay window on a
// private X server, the pointer moved and clicked through XTEST. Screenshots of each state go to
// the test output folder.
#include "nowplaying/Lyrics.h"
#include "nowplaying/NowPlaying.h"
#include "overlay/CoverArt.h"
#include "overlay/NotchRootView.h"
#include "overlay/NotchWindow.h"
#include "support/OnScreen.h"
#include "support/PillOnScreen.h"
#include "support/TestImages.h"

#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int patience = 20000;
const QColor desktopColour(200, 210, 225);

QImage screenshot(QWidget &view, const QString &name)
{
    // What changed last is on the screen before it is taken.
    view.repaint();
    QCoreApplication::processEvents();
    return grabScreen(u"pill-controls-"_s + name + u".png"_s);
}

} // namespace

class tst_PillControlsOnScreen final : public QObject
{
    Q_OBJECT

    PillOnScreen *m_pill = nullptr;

    NotchRootView &view() const { return m_pill->view(); }
    QPoint onScreen(QPointF pillPoint) const { return m_pill->onScreen(pillPoint); }

    bool settled() const
    {
        return QTest::qWaitFor([this] { return !view().isAnimating(); }, patience);
    }

private Q_SLOTS:
    void everyStateWithTheMouse()
    {
        PillOnScreen pill;
        m_pill = &pill;
        QVERIFY(pill.server.listen());
        const QByteArray png
            = encodedImage(gradientImage({ 300, 300 }, QColor(240, 170, 40), QColor(200, 60, 120)));
        pill.server.setHandler([png](const LoopbackHttpServer::Request &request) {
            if (request.url().path() == u"/cover.png"_s)
                return LoopbackHttpServer::Response { .contentType = "image/png", .body = png };
            return LoopbackHttpServer::Response { .body
                = "{\"syncedLyrics\":\"[00:01.00]Hold the line\"}" };
        });

        QVERIFY(pill.play(u"Night Drive"_s, u"/cover.png"_s));
        FakePlayerProcess &player = pill.player;

        QVERIFY(pill.showDesktop(desktopColour));
        NotchWindow &window = pill.showWindow();
        QTRY_COMPARE_WITH_TIMEOUT(view().currentLineText(), u"Hold the line"_s, patience);
        QTRY_VERIFY_WITH_TIMEOUT(!view().coverImage().isNull(), patience);
        QVERIFY(settled());
        QVERIFY(view().isWaveformAnimating());
        screenshot(view(), u"compact-playing"_s);

        // Up from the middle of the screen onto the pill's line.
        pill.hand.warpPointer(QPoint(640, 400));
        pill.moveTo(onScreen({ 136, 40 }));
        QTRY_VERIFY_WITH_TIMEOUT(view().isHovered(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!window.ignoresMouseEvents(), patience);
        QVERIFY(settled());

        // Over the cover: it grows and tilts.
        pill.moveTo(onScreen({ 29.5, 15 }));
        QTRY_VERIFY_WITH_TIMEOUT(view().isCoverHovered(), patience);
        QVERIFY(settled());
        QCOMPARE(view().pillFrame().layout.artwork.scale, 1.18);
        screenshot(view(), u"cover-hovered"_s);

        // A click opens the art state.
        pill.click();
        QTRY_VERIFY_WITH_TIMEOUT(view().isArtExpanded(), patience);
        QVERIFY(settled());
        const QImage art = screenshot(view(), u"art"_s);
        const QRect cover(onScreen(view().pillFrame().layout.artwork.frame.topLeft()),
            onScreen(view().pillFrame().layout.artwork.frame.bottomRight()));
        QCOMPARE(art.pixel(cover.topLeft()), qRgb(0, 0, 0)); // the round cut
        const QColor middle = art.pixelColor(cover.center());
        QVERIFY2(middle.red() > 150 && middle.saturation() > 100, qPrintable(middle.name()));
        const int band = qCeil(CoverArt::captionHeight() * view().pillFrame().layout.scale);
        QVERIFY(meanLuma(art, QRect(cover.left() + 6, cover.bottom() - band + 6, 10, 10))
            < 0.85 * meanLuma(art, QRect(cover.left() + 6, cover.bottom() - band - 30, 10, 10)));

        // The glyph under the pointer shows pause; a click pauses and nothing else.
        pill.moveTo(onScreen(view().pillFrame().layout.art.waveform.center()));
        QTRY_VERIFY_WITH_TIMEOUT(view().isWaveformHovered(), patience);
        screenshot(view(), u"art-glyph-hovered"_s);
        pill.click();
        QTRY_VERIFY_WITH_TIMEOUT(!view().nowPlaying().isPlaying(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(player.command(u"state"_s).startsWith("ok Paused"), patience);
        QVERIFY(view().isArtExpanded());
        QVERIFY(!view().isMinimized()); // paused with the pointer over the pill
        QVERIFY(!view().isWaveformAnimating());
        // The play state's pulse comes and goes before anything is aimed at again.
        QTRY_VERIFY_WITH_TIMEOUT(!view().playPulse(), patience);
        QVERIFY(settled());
        screenshot(view(), u"art-paused"_s);

        // The grabber closes the art state.
        pill.moveTo(onScreen(view().pillFrame().layout.art.grabber.center()));
        QTRY_VERIFY_WITH_TIMEOUT(view().isGrabberHovered(), patience);
        pill.click();
        QTRY_VERIFY_WITH_TIMEOUT(!view().isArtExpanded(), patience);
        QVERIFY(settled());
        QVERIFY(!view().isMinimized());
        screenshot(view(), u"compact-paused-hovered"_s);

        // A click on the content minimises; the grabber restores.
        pill.moveTo(onScreen({ 136, 15 }));
        pill.click();
        QTRY_VERIFY_WITH_TIMEOUT(view().isMinimized(), patience);
        QVERIFY(settled());
        screenshot(view(), u"minimised-hovered"_s);
        pill.moveTo(onScreen(view().pillFrame().layout.grabber->center()));
        QTRY_VERIFY_WITH_TIMEOUT(view().isGrabberHovered(), patience);
        pill.click();
        QTRY_VERIFY_WITH_TIMEOUT(!view().isMinimized(), patience);
        QVERIFY(settled());

        // Play again from the compact glyph, open the art state, and leave the pill: a pause
        // now minimises underneath the art state, which closing then reveals.
        pill.moveTo(onScreen(view().pillFrame().layout.waveform.center()));
        QTRY_VERIFY_WITH_TIMEOUT(view().isWaveformHovered(), patience);
        pill.click();
        QTRY_VERIFY_WITH_TIMEOUT(view().nowPlaying().isPlaying(), patience);
        QVERIFY(!view().isMinimized());
        QTRY_VERIFY_WITH_TIMEOUT(!view().playPulse(), patience);
        QVERIFY(settled());
        pill.moveTo(onScreen({ 29.5, 15 }));
        QTRY_VERIFY_WITH_TIMEOUT(view().isCoverHovered(), patience);
        pill.click();
        QTRY_VERIFY_WITH_TIMEOUT(view().isArtExpanded(), patience);
        QVERIFY(settled());
        pill.moveTo(QPoint(640, 700));
        QTRY_VERIFY_WITH_TIMEOUT(!view().isHovered(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(window.ignoresMouseEvents(), patience);
        QCOMPARE(player.command(u"pause"_s), "ok");
        QTRY_VERIFY_WITH_TIMEOUT(view().isMinimized(), patience);
        QVERIFY(view().isArtExpanded());
        QVERIFY(settled());
        screenshot(view(), u"art-minimised-underneath"_s);

        pill.moveTo(onScreen(view().pillFrame().layout.art.anchor.center()));
        QTRY_VERIFY_WITH_TIMEOUT(view().isHovered(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!window.ignoresMouseEvents(), patience);
        QVERIFY(settled());
        pill.click();
        QTRY_VERIFY_WITH_TIMEOUT(!view().isArtExpanded(), patience);
        QVERIFY(settled());
        QVERIFY(view().isMinimized());
        screenshot(view(), u"closed-to-minimised"_s);

        m_pill = nullptr;
    }
};

QTEST_MAIN(tst_PillControlsOnScreen)
#include "tst_PillControlsOnScreen.moc"
