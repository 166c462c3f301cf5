/*
 * Drives a NotchRootView with hand-made mouse events and compares its flags, its layout and the
 * pixels it paints. init() builds a server, the sources and a view for each test row, and
 * cleanup() takes them down again. tap() and move() take points in the pill's own coordinates, map
 * them through the current layout and settle the animations before anything is checked. Tests that
 * need a track or a cover call showTrack(), which puts a fake player on the bus; the others run
 * without one.
 */
#include "nowplaying/NowPlaying.h"
#include "overlay/CoverArt.h"
#include "overlay/NotchRootView.h"
#include "support/FakeSpotifyPlayer.h"
#include "support/LoopbackHttpServer.h"
#include "support/OwnedPillSources.h"
#include "support/TestImages.h"

#include <QMouseEvent>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QColor coverOrange(250, 150, 30);

// A bright cover, so that clipping and shading show.
QByteArray coverPng()
{
    return encodedImage(filledImage({ 300, 300 }, coverOrange));
}

// Allows 11 either way per channel, for scaling and colour rounding: red from 239, green 139 to
// 161, blue 19 to 41. The placeholder's (28, 28, 28) fails on red.
bool isOrange(QColor c)
{
    return qAbs(c.red() - coverOrange.red()) < 12 && qAbs(c.green() - coverOrange.green()) < 12
        && qAbs(c.blue() - coverOrange.blue()) < 12;
}

} // namespace

// The pill's controls, its cover and its art state, through the root view: taps and pointer
// moves as the window delivers them, and the pixels it paints.
class tst_PillCoverAndControls final : public QObject
{
    Q_OBJECT

    std::unique_ptr<OwnedPillSources> m_sources;
    // Built from m_sources, so it has to go first. cleanup() sees to that, and the order of the
    // members gives the same if cleanup() doesn't run.
    std::unique_ptr<NotchRootView> m_view;
    LoopbackHttpServer *m_server = nullptr;
    std::unique_ptr<FakeSpotifyPlayer> m_player;

    // A point of the pill (its own unscaled coordinates) where the view shows it.
    QPointF inView(QPointF pillPoint) const
    {
        // Worked out anew on each call, since opening or minimising changes the layout; a view
        // point kept from before such a change could land elsewhere.
        return pillToView(m_view->width(), m_view->pillFrame().layout).map(pillPoint);
    }

    void send(QEvent::Type type, QPointF pillPoint)
    {
        const QPointF at = inView(pillPoint);
        const Qt::MouseButtons buttons
            = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, m_view->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view.get(), &event);
    }

    void tap(QPointF pillPoint)
    {
        send(QEvent::MouseButtonPress, pillPoint);
        send(QEvent::MouseButtonRelease, pillPoint);
        m_view->settleAnimations();
    }

    void move(QPointF pillPoint)
    {
        send(QEvent::MouseMove, pillPoint);
        m_view->settleAnimations();
    }

    QRectF art(QRectF ArtContentFrames::*frame) const
    {
        return m_view->pillFrame().layout.art.*frame;
    }

    // The player on the bus reports a paused track; the view follows it as it would at run
    // time, cover download included.
    bool showTrack(bool withCover)
    {
        m_player = std::make_unique<FakeSpotifyPlayer>();
        if (!m_player->launch())
            return false;
        m_player->setTrack({ u"A title that runs on far longer than the large cover is wide"_s,
            { u"The Artist"_s }, u"Album"_s, 200000,
            withCover ? m_server->baseUrl().toString() + u"/cover.png"_s : QString() });
        m_player->setPlaybackStatus(u"Paused"_s);
        m_view->nowPlaying().start();
        // qWaitFor runs the event loop meanwhile, which lets bus messages and the cover download
        // arrive; a plain sleep would hold them up. A timeout comes back as false and fails the
        // caller's QVERIFY.
        if (!QTest::qWaitFor([this] { return m_view->nowPlaying().track().has_value(); }, 15000))
            return false;
        return !withCover
            || QTest::qWaitFor([this] { return !m_view->coverImage().isNull(); }, 15000);
    }

    QImage rendered(const QString &name)
    {
        m_view->settleAnimations();
        QImage image(m_view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        m_view->render(&image);
        saveForPeople(image, u"pill-"_s + name + u".png"_s);
        return image;
    }

    QPoint pixel(QPointF pillPoint) const
    {
        const QPointF p = inView(pillPoint);
        // Floor picks the pixel that contains the point: 12.9 lies in pixel 12, where rounding
        // would take its neighbour.
        return { qFloor(p.x()), qFloor(p.y()) };
    }

private Q_SLOTS:
    // QTest calls this before each row of each test, so no flag, hover or track carries over from
    // the last one.
    void init()
    {
        m_server = new LoopbackHttpServer(this);
        QVERIFY(m_server->listen());
        m_server->setHandler([](const LoopbackHttpServer::Request &request) {
            if (request.target == "/cover.png")
                return LoopbackHttpServer::Response { 200, "image/png", coverPng() };
            return LoopbackHttpServer::Response { 404, "text/html", "<p>no</p>" };
        });
        m_sources = std::make_unique<OwnedPillSources>();
        m_view = std::make_unique<NotchRootView>(m_sources->sources());
        // This drops the callback, so work the view puts off through it never runs and can't
        // change the state between a tap and its checks.
        m_view->setDeferral([](std::chrono::milliseconds, std::function<void()>) {});
        m_view->setWaveformClock([] { return qint64(0); });
        m_view->resize(640, 540);
    }

    void cleanup()
    {
        // The view goes before the sources it was built from, and the server goes last. The server
        // has this object as its parent, so without the delete one more would stay alive after
        // each row.
        m_view.reset();
        m_sources.reset();
        m_player.reset();
        delete m_server;
        m_server = nullptr;
    }

    void coverAnchorOpensTheArtStateFromEveryState_data()
    {
        QTest::addColumn<bool>("minimized");
        QTest::newRow("compact") << false;
        QTest::newRow("minimised") << true;
    }

    void coverAnchorOpensTheArtStateFromEveryState()
    {
        QFETCH(bool, minimized);
        if (minimized) {
            tap({ 136, 40 });
            QVERIFY(m_view->isMinimized());
        }
        // The centre of the small cover: 20 + 19 / 2 = 29.5 and 5 + 20 / 2 = 15. It serves both
        // rows because the minimised pill keeps the cover in the same place.
        tap({ 29.5, 15 });
        QVERIFY(m_view->isArtExpanded());
        QVERIFY(!m_view->isMinimized());
        QCOMPARE(m_view->pillLayout().size.width(), 352.0);
        QCOMPARE(m_view->pillFrame().layout.artwork.frame, QRectF(16, 36, 320, 320));

        // The large cover closes it; the floating cover over it never takes the tap.
        tap(art(&ArtContentFrames::anchor).center());
        QVERIFY(!m_view->isArtExpanded());
        QVERIFY(!m_view->isMinimized());
        QCOMPARE(m_view->pillFrame().layout.artwork.frame, QRectF(20, 5, 19, 20));
    }

    void glyphTogglesPlaybackAndNothingElse()
    {
        const bool playing = m_view->nowPlaying().isPlaying();
        tap({ 244, 15 });
        QCOMPARE(m_view->nowPlaying().isPlaying(), !playing);
        QVERIFY(!m_view->isMinimized());
        tap({ 29.5, 15 });
        // The glyph is 16 wide, so 9 from its centre is 1 past its edge but within the 10 its area
        // adds: the tap hits by the area's reach, not by the frame.
        tap(art(&ArtContentFrames::waveform).center() + QPointF(9, 9));
        // Two toggles bring playback back to where it began. No player is launched here, so the
        // flip is NowPlaying's own.
        QCOMPARE(m_view->nowPlaying().isPlaying(), playing);
        QVERIFY(m_view->isArtExpanded());
    }

    void pauseInTheArtStateThenClosingShowsTheMinimisedPill()
    {
        tap({ 29.5, 15 });
        // The pointer hasn't been reported inside, so the pause minimises the pill; the art state
        // stays open over it and keeps the width at 352.
        m_view->playStateDidChange(false, false);
        m_view->settleAnimations();
        QVERIFY(m_view->isArtExpanded());
        QVERIFY(m_view->isMinimized());
        QCOMPARE(m_view->pillLayout().size.width(), 352.0);

        // The grabber closes the art state and leaves the minimised flag alone.
        m_view->pointerInsideDidChange(true);
        tap(art(&ArtContentFrames::grabber).center());
        QVERIFY(!m_view->isArtExpanded());
        QVERIFY(m_view->isMinimized());
        // Minimised with a grabber, since the pointer was reported inside before the tap. The next
        // tap dereferences layout.grabber and needs one to be there.
        QCOMPARE(m_view->pillLayout().size, QSizeF(272, 48));

        // Now the grabber toggles the minimised state.
        tap(m_view->pillFrame().layout.grabber->center());
        QVERIFY(!m_view->isMinimized());
        QVERIFY(!m_view->isArtExpanded());
    }

    void hoverGrowsTheCoverOnlyInTheCompactLayout()
    {
        m_view->pointerInsideDidChange(true);
        move({ 29.5, 15 });
        QVERIFY(m_view->isCoverHovered());
        QCOMPARE(m_view->pillFrame().layout.artwork.scale, 1.18);
        QCOMPARE(m_view->pillFrame().layout.artwork.degrees, -6.0);

        // Opened under the pointer: the flag stays, the cover stands straight at full size.
        tap({ 29.5, 15 });
        QVERIFY(m_view->isCoverHovered());
        QCOMPARE(m_view->pillFrame().layout.artwork.scale, 1.0);
        QCOMPARE(m_view->pillFrame().layout.artwork.degrees, 0.0);

        // The compact anchor is gone: its flag waits for the pointer's next move over it.
        move(art(&ArtContentFrames::grabber).center());
        QVERIFY(m_view->isGrabberHovered());
        QVERIFY(m_view->isCoverHovered());
        QCOMPARE(m_view->pillFrame().layout.grabberFill, 0.25);
        tap(art(&ArtContentFrames::grabber).center());
        QVERIFY(!m_view->isArtExpanded());
        // The art state closed with the cover's flag still set. The small cover's frame is back
        // and this point lies between it and the glyph, so the move can now clear the flag.
        move({ 136, 15 });
        QVERIFY(!m_view->isCoverHovered());
        QCOMPARE(m_view->pillFrame().layout.artwork.scale, 1.0);

        // Leaving the pill's zone leaves every control it shows.
        move(m_view->pillFrame().layout.grabber->center());
        QVERIFY(m_view->isGrabberHovered());
        m_view->pointerInsideDidChange(false);
        m_view->settleAnimations();
        QVERIFY(!m_view->isGrabberHovered());
        QCOMPARE(m_view->pillFrame().layout.grabberFill, 0.15);
    }

    void waveformLoopsOnlyWhilePlayingAndNotUnderThePointer()
    {
        QVERIFY(!m_view->nowPlaying().isPlaying());
        QVERIFY(!m_view->isWaveformAnimating());
        m_view->nowPlaying().togglePlayPause();
        QVERIFY(m_view->isWaveformAnimating());
        // The loop needs playback on and the pointer off the glyph: hovering stops it here while
        // the track still plays, and moving away to (136, 15) starts it again.
        move({ 244, 15 });
        QVERIFY(m_view->isWaveformHovered());
        QVERIFY(!m_view->isWaveformAnimating());
        move({ 136, 15 });
        QVERIFY(!m_view->isWaveformHovered());
        QVERIFY(m_view->isWaveformAnimating());
        m_view->nowPlaying().togglePlayPause();
        QVERIFY(!m_view->isWaveformAnimating());
    }

    void coverFollowsTheTrack()
    {
        QVERIFY(showTrack(true));
        QCOMPARE(m_view->coverImage().size(), QSize(300, 300));
        // A track without a link clears the cover at once.
        m_view->trackDidChange(Track { u"Next"_s, u"B"_s, u"C"_s, 1000, std::nullopt });
        QVERIFY(m_view->coverImage().isNull());
    }

    void pixels_data()
    {
        QTest::addColumn<bool>("artState");
        QTest::addColumn<bool>("withCover");
        QTest::newRow("compact-cover") << false << true;
        QTest::newRow("compact-placeholder") << false << false;
        QTest::newRow("art-cover") << true << true;
        QTest::newRow("art-placeholder") << true << false;
    }

    void pixels()
    {
        QFETCH(bool, artState);
        QFETCH(bool, withCover);
        QVERIFY(showTrack(withCover));
        if (artState)
            tap({ 29.5, 15 });
        const QImage image = rendered(QString::fromLatin1(QTest::currentDataTag()));
        const QRectF cover = m_view->pillFrame().layout.artwork.frame;
        const QColor centre = image.pixelColor(pixel(cover.center()));
        if (withCover)
            QVERIFY2(isOrange(centre), qPrintable(centre.name()));
        else
            QCOMPARE(centre, QColor(28, 28, 28));

        // The corners are cut round: the pill's black shows there, the cover just inside.
        const QPointF corner = cover.topLeft() + QPointF(0.5, 0.5);
        // Half a unit in from the corner is still outside the curve: with the compact radius of 4
        // the arc's centre is 3.5 * 1.41 = 4.9 away, and with the art radius of 18 it is 24.7
        // away.
        QCOMPARE(image.pixelColor(pixel(corner)), QColor(Qt::black));
        const QPointF inside = cover.topLeft() + QPointF(cover.width() / 2, 1.5);
        QVERIFY(image.pixelColor(pixel(inside)) != QColor(Qt::black));

        if (artState) {
            const double band = CoverArt::captionHeight();
            // Left of the caption's texts: the band is darker than the cover above it.
            const QPoint b = pixel(QPointF(cover.left() + 4, cover.bottom() - band + 4));
            const QPoint a = pixel(QPointF(cover.left() + 4, cover.bottom() - band - 40));
            // Both squares lie on one flat colour, so a difference between them comes from the
            // caption's shading. The placeholder row measures them too but doesn't compare them.
            const double darker = meanLuma(image, QRect(b, QSize(10, 10)));
            const double above = meanLuma(image, QRect(a, QSize(10, 10)));
            if (withCover)
                QVERIFY2(darker < 0.8 * above, qPrintable(u"%1 %2"_s.arg(darker).arg(above)));
            // The caption's texts: the title in white somewhere along the band's middle.
            bool white = false;
            // The cover itself can't pass 235: qGray of its orange is (250 * 11 + 150 * 16 + 30 *
            // 5) / 32 = 165, and the placeholder's is 28. The scan goes column by column in steps
            // of one unit and ends after the first column with a hit.
            for (double x = cover.left() + 20; x < cover.right() - 20 && !white; x += 1)
                for (double y = cover.bottom() - band + 30; y < cover.bottom() - 10; y += 1)
                    white = white || qGray(image.pixel(pixel({ x, y }))) > 235;
            QVERIFY(white);
            // The bottom corners keep their round cut under the caption.
            QCOMPARE(image.pixelColor(pixel(cover.bottomLeft() + QPointF(0.5, -0.5))),
                QColor(Qt::black));
        }
    }
};

// The view is a widget and needs an application object, which this macro makes and the appless one
// in tst_PillControls doesn't.
QTEST_MAIN(tst_PillCoverAndControls)
#include "tst_PillCoverAndControls.moc"
