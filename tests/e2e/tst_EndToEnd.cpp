// The whole application as a user meets it: a private X server, the fake player on a private
// session bus, a loopback lyrics and cover server, the application's own objects wired as the
// application wires them, and a hand on the mouse through XTEST.
#include "nowplaying/Lyrics.h"
#include "nowplaying/NowPlaying.h"
#include "overlay/AppDelegate.h"
#include "overlay/HoverMonitor.h"
#include "overlay/NotchRootView.h"
#include "overlay/NotchWindow.h"
#include "overlay/PillLayout.h"
#include "support/FakeSpotifyPlayer.h"
#include "support/LoopbackHttpServer.h"
#include "support/PillOnScreen.h"
#include "support/TestImages.h"
#include "support/X11TestClient.h"

#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Milliseconds. A wait ends as soon as its condition holds, so the figure costs time only when
// something fails.
constexpr int patience = 20000;

struct Line {
    // Seconds from the start of the track.
    double time;
    QString text;
};

const QList<Line> firstLyrics { { 1.0, u"Out past the breakwater"_s },
    { 2.5, u"the harbour lights go on"_s }, { 4.0, u"and every boat comes home"_s } };
const QList<Line> secondLyrics { { 0.5, u"Night drive, slow"_s } };

// Builds the lyrics answer: 2.5 seconds becomes 250 hundredths and then "[00:02.50]".
QByteArray lrcJson(const QList<Line> &lines)
{
    QString lrc;
    for (const Line &line : lines) {
        // Rounded, not truncated: 0.29 * 100 falls just under 29 in floating point and would lose
        // a hundredth.
        const int centis = int(std::lround(line.time * 100));
        lrc += u"[%1:%2.%3]%4\n"_s.arg(centis / 6000, 2, 10, QLatin1Char('0'))
                   .arg(centis / 100 % 60, 2, 10, QLatin1Char('0'))
                   .arg(centis % 100, 2, 10, QLatin1Char('0'))
                   .arg(line.text);
    }
    // A JSON string may not hold a raw line feed, so each becomes a backslash and an "n". Nothing
    // else is escaped, so the line texts must hold no quotes or backslashes.
    lrc.replace(u"\n"_s, u"\\n"_s);
    return "{\"syncedLyrics\":\"" + lrc.toUtf8() + "\"}";
}

// One flat colour per cover lets a single pixel tell which cover is on show.
QByteArray png(const QColor &colour)
{
    return encodedImage(filledImage({ 48, 48 }, colour));
}

} // namespace

// The slots run in the order they are declared and each starts from what the one before left
// behind: the track, the play state, the pointer's place and the recorded paints. Moving or
// dropping one changes what the later ones begin with.
class tst_EndToEnd final : public QObject
{
    Q_OBJECT

    LoopbackHttpServer m_server;
    FakeSpotifyPlayer m_player;
    X11TestClient m_hand;
    // Declared after the server and the player, so it is destroyed while both still exist.
    AppDelegate m_delegate;
    // Every paint of the pill: the line it showed and the position it was painted for.
    QList<std::pair<QString, double>> m_paints;
    NotchRootView *m_painted = nullptr;

    // Usable only once the application has launched; initTestCase checks the pointer before
    // anything calls this.
    NotchWindow &window() const { return *m_delegate.notchWindow(); }
    NotchRootView &view() const { return window().rootView(); }

    // The cover's address is built from the server's, so the server has to be listening first.
    FakeSpotifyPlayer::TrackInfo track(const QString &title, const QString &cover) const
    {
        FakeSpotifyPlayer::TrackInfo info;
        info.title = title;
        info.artists = { u"The Tidewater Band"_s };
        info.album = u"Low Sun"_s;
        info.lengthMs = 215000;
        info.artUrl = m_server.baseUrl().toString() + cover;
        return info;
    }

    QPoint onScreen(QPointF pillPoint) const { return pillPointOnScreen(view(), pillPoint); }
    void moveTo(QPoint target) { moveHandTo(m_hand, target); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_hand.isValid());
        QVERIFY(m_server.listen());
        const QByteArray first = png(QColor(230, 120, 40));
        const QByteArray second = png(QColor(40, 120, 230));
        // The images are captured by copy because the handler outlives this function.
        m_server.setHandler([=](const LoopbackHttpServer::Request &request) {
            const QString path = request.url().path();
            if (path == u"/first.png"_s)
                return LoopbackHttpServer::Response { .contentType = "image/png", .body = first };
            if (path == u"/second.png"_s)
                return LoopbackHttpServer::Response { .contentType = "image/png", .body = second };
            // Any path other than the two covers is answered as a lyrics request. "Night" occurs
            // in the second track's title and nowhere in the first's; "Lights" does not match it.
            const bool isSecond = request.url().query(QUrl::FullyDecoded).contains(u"Night"_s);
            return LoopbackHttpServer::Response { .body
                = lrcJson(isSecond ? secondLyrics : firstLyrics) };
        });
        // Set before the launch, so that the first lookup already goes to the loopback server.
        m_delegate.setLyricsBaseAddress(m_server.baseUrl());

        m_player.setPositionAdvances(true);
        m_player.setTrack(track(u"Harbour Lights"_s, u"/first.png"_s));
        // 0.2 seconds, which leaves 0.8 before the first line is due at 1.0.
        m_player.setPositionUs(200'000);
        m_player.setPlaybackStatus(u"Playing"_s);
        // The player is on the bus, fully described, before the application starts to look for it.
        QVERIFY(m_player.launch());

        // The pointer rests well away from the pill.
        m_hand.movePointer(QPoint(640, 600));
        m_hand.sync();

        m_delegate.applicationDidFinishLaunching();
        QVERIFY(m_delegate.notchWindow() != nullptr);
        m_painted = &view();
        // Connected before the wait for exposure, which runs the event loop, so paints made during
        // that wait are recorded too.
        connect(m_painted, &NotchRootView::painted, this, [this] {
            m_paints.append(
                { m_painted->currentLineText(), m_painted->nowPlaying().positionSec() });
        });
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
    }

    void showsTheLineOfThePositionOnTime()
    {
        for (const Line &line : firstLyrics) {
            QTRY_COMPARE_WITH_TIMEOUT(view().currentLineText(), line.text, patience);
            // It appears once the player is there, and not long after.
            const double at = double(m_player.positionUs()) / 1e6;
            // The position is read after the line was seen, so it can only be later than the
            // moment the line appeared. For the line at 2.5 it must be at least 2.49; the
            // hundredth allows for rounding.
            QVERIFY2(at >= line.time - 0.01, qPrintable(u"%1 at %2"_s.arg(line.text).arg(at)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!view().coverImage().isNull(), patience);
        QCOMPARE(view().coverImage().pixelColor(10, 10), QColor(230, 120, 40));
    }

    void neverPaintsALineEarly()
    {
        // With no recorded paints the loop below would pass without checking anything.
        QVERIFY(!m_paints.isEmpty());
        for (const auto &[text, position] : std::as_const(m_paints)) {
            for (const Line &line : firstLyrics) {
                // Texts that are not lyrics, such as a placeholder, match no line and are passed
                // over. There is no tolerance here: the second line painted at 2.49 fails.
                if (line.text == text)
                    QVERIFY2(line.time <= position,
                        qPrintable(u"%1 painted at %2"_s.arg(text).arg(position)));
            }
        }
    }

    void pauseMinimisesWithThePointerAway()
    {
        m_player.setPlaybackStatus(u"Paused"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!view().nowPlaying().isPlaying(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(view().isMinimized(), patience);
        // Checked at once, without a wait: the minimised pill must already let clicks through.
        QVERIFY(window().ignoresMouseEvents());
    }

    void pointerMakesTheWindowClickable()
    {
        // The waveform moves while the pill animates, so its place is read only when the pill is
        // at rest.
        QTRY_VERIFY_WITH_TIMEOUT(!view().isAnimating(), patience);
        moveTo(onScreen(view().pillFrame().layout.waveform.center()));
        QTRY_VERIFY_WITH_TIMEOUT(view().hoverMonitor().isInside(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!window().ignoresMouseEvents(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(view().isHovered(), patience);
    }

    void glyphPlaysAndPausesThePlayer()
    {
        // Calls are counted from here, so the test does not depend on how many came before.
        const int calls = m_player.playPauseCalls();
        QTRY_VERIFY_WITH_TIMEOUT(!view().isAnimating(), patience);
        m_hand.click(onScreen(view().pillFrame().layout.waveform.center()));
        QTRY_COMPARE_WITH_TIMEOUT(m_player.playPauseCalls(), calls + 1, patience);
        // Compared without a wait: the fake player must have changed its status by the time it
        // counts the call.
        QCOMPARE(m_player.playbackStatus(), u"Playing"_s);
        QTRY_VERIFY_WITH_TIMEOUT(view().nowPlaying().isPlaying(), patience);
        QVERIFY(!view().isMinimized());

        QTRY_VERIFY_WITH_TIMEOUT(!view().isAnimating(), patience);
        // The pill may have changed shape since the first click, so the target is worked out
        // again.
        moveTo(onScreen(view().pillFrame().layout.waveform.center()));
        m_hand.click(onScreen(view().pillFrame().layout.waveform.center()));
        QTRY_COMPARE_WITH_TIMEOUT(m_player.playPauseCalls(), calls + 2, patience);
        QCOMPARE(m_player.playbackStatus(), u"Paused"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!view().nowPlaying().isPlaying(), patience);
        // Paused under the pointer: the pill stays as it is.
        QVERIFY(!view().isMinimized());
    }

    void newTrackBringsItsCoverAndLyrics()
    {
        moveTo(QPoint(640, 600));
        // The pointer's departure has to be noticed before the track changes, or the pill would
        // still count as hovered.
        QTRY_VERIFY_WITH_TIMEOUT(window().ignoresMouseEvents(), patience);
        m_player.setTrack(track(u"Night Drive"_s, u"/second.png"_s));
        // One second in is past the only line's time of 0.5, so that line is due at once.
        m_player.setPositionUs(1'000'000);
        m_player.setPlaybackStatus(u"Playing"_s);
        QTRY_COMPARE_WITH_TIMEOUT(view().currentLineText(), secondLyrics.first().text, patience);
        // Waits for the colour and not just for an image, since the first track's cover may still
        // be showing.
        QTRY_COMPARE_WITH_TIMEOUT(
            view().coverImage().pixelColor(10, 10), QColor(40, 120, 230), patience);
        QVERIFY(!view().isMinimized());
    }

    void playerQuitting()
    {
        m_player.quit();
        QTRY_COMPARE_WITH_TIMEOUT(view().currentLineText(), u"No music playing"_s, patience);
        QTRY_VERIFY_WITH_TIMEOUT(view().coverImage().isNull(), patience);
        QCOMPARE(view().lyrics().state().kind(), LyricsStore::State::Kind::Idle);
    }

    // The menu's "Quit Quillhaven", chosen with the mouse, ends the application's run with 0.
    void quitFromTheMenu()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!view().isAnimating(), patience);
        // Moved 40 to the left of the waveform's centre, since a click on the waveform plays or
        // pauses.
        const QPoint pill = onScreen(view().pillFrame().layout.waveform.center() - QPointF(40, 0));
        moveTo(pill);
        QTRY_VERIFY_WITH_TIMEOUT(!window().ignoresMouseEvents(), patience);
        // Button 3 is the right button in X11.
        m_hand.click(pill, 3);
        QTRY_VERIFY_WITH_TIMEOUT(
            qobject_cast<QMenu *>(QApplication::activePopupWidget()), patience);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        const QList<QAction *> items = menu->actions();
        QCOMPARE(items.last()->text(), u"Quit Quillhaven"_s);
        const QPoint quit = menu->mapToGlobal(menu->actionGeometry(items.last()).center());
        moveTo(quit);
        // The menu must have noticed the pointer on the item before the click is sent.
        QTRY_COMPARE_WITH_TIMEOUT(menu->activeAction(), items.last(), patience);

        // The click lands while the application runs its own loop, as it does for a user.
        QTimer::singleShot(0, this, [&] { m_hand.click(quit); });
        QTimer guard;
        guard.setSingleShot(true);
        // If the click does not end the run, this does so with 1 after 20 seconds, and the
        // comparison fails instead of hanging.
        connect(&guard, &QTimer::timeout, this, [] { QCoreApplication::exit(1); });
        guard.start(patience);
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

QTEST_MAIN(tst_EndToEnd)
#include "tst_EndToEnd.moc"
