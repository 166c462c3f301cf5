// Every state of the pill reached with the mouse, as a user would: the fake player on the
// session bus, the lyrics and the cover from a loopback server, the real overlay window on a
// private X server, the pointer moved and clicked through XTEST. Screenshots of each state go to
// the test output folder.
#include "nowplaying/Lyrics.h"
#include "nowplaying/NowPlaying.h"
#include "overlay/CoverArt.h"
#include "overlay/NotchRootView.h"
#include "overlay/NotchWindow.h"
#include "support/FakePlayerProcess.h"
#include "support/LoopbackHttpServer.h"
#include "support/OnScreen.h"
#include "support/OwnedPillSources.h"
#include "support/TestImages.h"

#include <QCursor>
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

    NotchWindow *m_window = nullptr;

    NotchRootView &view() const { return m_window->rootView(); }

    // Where a point of the pill (its own unscaled coordinates) is on the screen now.
    QPoint onScreen(QPointF pillPoint) const
    {
        const QTransform toView = pillToView(view().width(), view().pillFrame().layout);
        return view().mapToGlobal(toView.map(pillPoint)).toPoint();
    }

    // A hand on the mouse: relative XTEST motion, which the pointer monitor sees.
    bool moveTo(QPoint target)
    {
        const QPoint by = target - QCursor::pos();
        return by.isNull()
            || xdotool({ u"mousemove_relative"_s, u"--"_s, QString::number(by.x()),
                QString::number(by.y()) });
    }

    bool settled() const
    {
        return QTest::qWaitFor([this] { return !view().isAnimating(); }, patience);
    }

private Q_SLOTS:
    void everyStateWithTheMouse()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        const QByteArray png
            = encodedImage(gradientImage({ 300, 300 }, QColor(240, 170, 40), QColor(200, 60, 120)));
        server.setHandler([png](const LoopbackHttpServer::Request &request) {
            if (request.url().path() == u"/cover.png"_s)
                return LoopbackHttpServer::Response { .contentType = "image/png", .body = png };
            return LoopbackHttpServer::Response { .body
                = "{\"syncedLyrics\":\"[00:01.00]Hold the line\"}" };
        });

        FakePlayerProcess player;
        QVERIFY(player.start());
        QCOMPARE(player.command(u"track\ttitle=Night Drive\tartist=The Band\talbum=Roads\t"
                                u"length=215000\tart="_s
                     + server.baseUrl().toString() + u"/cover.png"_s),
            "ok");
        QCOMPARE(player.command(u"seek 2"_s), "ok");
        QCOMPARE(player.command(u"play"_s), "ok");

        QWidget desktop;
        showDesktop(desktop, desktopColour);
        QVERIFY(QTest::qWaitForWindowExposed(&desktop));

        OwnedPillSources sources;
        sources.lyrics.api().setBaseAddress(server.baseUrl());
        NotchWindow window(sources.sources());
        m_window = &window;
        window.showAtNotch();
        QTRY_COMPARE_WITH_TIMEOUT(view().currentLineText(), u"Hold the line"_s, patience);
        QTRY_VERIFY_WITH_TIMEOUT(!view().coverImage().isNull(), patience);
        QVERIFY(settled());
        QVERIFY(view().isWaveformAnimating());
        screenshot(view(), u"compact-playing"_s);

        // Up from the middle of the screen onto the pill's line.
        QCursor::setPos(640, 400);
        QVERIFY(moveTo(onScreen({ 136, 40 })));
        QTRY_VERIFY_WITH_TIMEOUT(view().isHovered(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!window.ignoresMouseEvents(), patience);
        QVERIFY(settled());

        // Over the cover: it grows and tilts.
        QVERIFY(moveTo(onScreen({ 29.5, 15 })));
        QTRY_VERIFY_WITH_TIMEOUT(view().isCoverHovered(), patience);
        QVERIFY(settled());
        QCOMPARE(view().pillFrame().layout.artwork.scale, 1.18);
        screenshot(view(), u"cover-hovered"_s);

        // A click opens the art state.
        QVERIFY(xdotool({ u"click"_s, u"1"_s }));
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
        QVERIFY(moveTo(onScreen(view().pillFrame().layout.art.waveform.center())));
        QTRY_VERIFY_WITH_TIMEOUT(view().isWaveformHovered(), patience);
        screenshot(view(), u"art-glyph-hovered"_s);
        QVERIFY(xdotool({ u"click"_s, u"1"_s }));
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
        QVERIFY(moveTo(onScreen(view().pillFrame().layout.art.grabber.center())));
        QTRY_VERIFY_WITH_TIMEOUT(view().isGrabberHovered(), patience);
        QVERIFY(xdotool({ u"click"_s, u"1"_s }));
        QTRY_VERIFY_WITH_TIMEOUT(!view().isArtExpanded(), patience);
        QVERIFY(settled());
        QVERIFY(!view().isMinimized());
        screenshot(view(), u"compact-paused-hovered"_s);

        // A click on the content minimises; the grabber restores.
        QVERIFY(moveTo(onScreen({ 136, 15 })));
        QVERIFY(xdotool({ u"click"_s, u"1"_s }));
        QTRY_VERIFY_WITH_TIMEOUT(view().isMinimized(), patience);
        QVERIFY(settled());
        screenshot(view(), u"minimised-hovered"_s);
        QVERIFY(moveTo(onScreen(view().pillFrame().layout.grabber->center())));
        QTRY_VERIFY_WITH_TIMEOUT(view().isGrabberHovered(), patience);
        QVERIFY(xdotool({ u"click"_s, u"1"_s }));
        QTRY_VERIFY_WITH_TIMEOUT(!view().isMinimized(), patience);
        QVERIFY(settled());

        // Play again from the compact glyph, open the art state, and leave the pill: a pause
        // now minimises underneath the art state, which closing then reveals.
        QVERIFY(moveTo(onScreen(view().pillFrame().layout.waveform.center())));
        QTRY_VERIFY_WITH_TIMEOUT(view().isWaveformHovered(), patience);
        QVERIFY(xdotool({ u"click"_s, u"1"_s }));
        QTRY_VERIFY_WITH_TIMEOUT(view().nowPlaying().isPlaying(), patience);
        QVERIFY(!view().isMinimized());
        QTRY_VERIFY_WITH_TIMEOUT(!view().playPulse(), patience);
        QVERIFY(settled());
        QVERIFY(moveTo(onScreen({ 29.5, 15 })));
        QTRY_VERIFY_WITH_TIMEOUT(view().isCoverHovered(), patience);
        QVERIFY(xdotool({ u"click"_s, u"1"_s }));
        QTRY_VERIFY_WITH_TIMEOUT(view().isArtExpanded(), patience);
        QVERIFY(settled());
        QVERIFY(moveTo(QPoint(640, 700)));
        QTRY_VERIFY_WITH_TIMEOUT(!view().isHovered(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(window.ignoresMouseEvents(), patience);
        QCOMPARE(player.command(u"pause"_s), "ok");
        QTRY_VERIFY_WITH_TIMEOUT(view().isMinimized(), patience);
        QVERIFY(view().isArtExpanded());
        QVERIFY(settled());
        screenshot(view(), u"art-minimised-underneath"_s);

        QVERIFY(moveTo(onScreen(view().pillFrame().layout.art.anchor.center())));
        QTRY_VERIFY_WITH_TIMEOUT(view().isHovered(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!window.ignoresMouseEvents(), patience);
        QVERIFY(settled());
        QVERIFY(xdotool({ u"click"_s, u"1"_s }));
        QTRY_VERIFY_WITH_TIMEOUT(!view().isArtExpanded(), patience);
        QVERIFY(settled());
        QVERIFY(view().isMinimized());
        screenshot(view(), u"closed-to-minimised"_s);

        m_window = nullptr;
    }
};

QTEST_MAIN(tst_PillControlsOnScreen)
#include "tst_PillControlsOnScreen.moc"
