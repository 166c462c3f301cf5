/*
 * Drives the poller through start(), togglePlayPause() and stop(), then checks its notifications,
 * getters and log lines. init() gives it a clock that reads m_now and turns three signals into
 * text in m_events. A typical test sets up the player with launchWith(), calls start() for an
 * immediate read, clears m_events, then changes the player or moves m_now. Timers fire in real
 * time but positions are computed from m_now, so waits use the QTRY macros while the expected sums
 * stay exact. Where later reads must be counted exactly, stopTimedReads() silences the read timer
 * first.
 */
#include "nowplaying/NowPlaying.h"
#include "platform/SystemLog.h"
#include "support/FakeSpotifyPlayer.h"

#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The poller against a fake client on a private session bus, with a wall clock the test moves.
// Each notification is recorded with the value it announces, so order and values are checked
// together.
class tst_NowPlaying final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_log.clear();
        m_events.clear();
        Platform::setSystemLogSink([this](const QString &line) { m_log.append(line); });
        // A fixed start means that elapsed time comes only from what a test adds to m_now.
        m_now = std::chrono::system_clock::time_point(1'800'000'000s);
        m_player = std::make_unique<FakeSpotifyPlayer>();
        m_nowPlaying = std::make_unique<NowPlaying>([this] { return m_now; });
        // The slots ask np for its value when the signal arrives, so a recorded line also proves
        // that the value was stored before the notification.
        NowPlaying *np = m_nowPlaying.get();
        connect(
            np, &NowPlaying::trackChanged, this,
            [this, np] {
                m_events.append(u"track "_s + (np->track() ? np->track()->title : u"none"_s));
            });
        connect(
            np, &NowPlaying::isPlayingChanged, this,
            [this, np] {
                m_events.append(u"isPlaying "_s + (np->isPlaying() ? u"true"_s : u"false"_s));
            });
        // QString::number keeps six significant digits by default, so 30.0 is recorded as "30" and
        // rounding noise in 30.8 does not show.
        connect(np, &NowPlaying::positionSecChanged, this,
            [this, np] { m_events.append(u"position "_s + QString::number(np->positionSec())); });
    }

    void cleanup()
    {
        // The poller goes before the player it reads, and the log sink, which captures this, stays
        // in place until both are gone.
        m_nowPlaying.reset();
        m_player.reset();
        Platform::setSystemLogSink({});
    }

    void notRunningAtStartChangesNothing()
    {
        m_nowPlaying->start();
        QCOMPARE(m_events, QStringList());
        QCOMPARE(m_nowPlaying->track(), std::nullopt);
        QCOMPARE(m_nowPlaying->isPlaying(), false);
        QCOMPARE(m_nowPlaying->positionSec(), 0.0);
        QCOMPARE(m_log, QStringList());
    }

    void firstReadPublishesTrackThenStateThenPosition()
    {
        // The player counts in microseconds and the poller in seconds: 12'500'000 becomes 12.5.
        launchWith(song(), u"Playing"_s, 12'500'000);
        m_nowPlaying->start();
        QCOMPARE(
            m_events, QStringList({ u"track Song"_s, u"isPlaying true"_s, u"position 12.5"_s }));
        // The duration stays in milliseconds, but the cover link arrives with another host and
        // path than song() supplies.
        const Track expected { u"Song"_s, u"Band"_s, u"LP"_s, 215000,
            u"https://i.scdn.co/image/ab67"_s };
        QCOMPARE(m_nowPlaying->track(), std::optional(expected));
    }

    void everyReadRepublishesStateAndPosition_data()
    {
        // A new cover link or duration alone publishes no track, while another album or one extra
        // blank in the title does.
        QTest::addColumn<FakeSpotifyPlayer::TrackInfo>("next");
        QTest::addColumn<bool>("trackPublished");

        FakeSpotifyPlayer::TrackInfo cover = song();
        cover.artUrl = u"https://i.scdn.co/image/other"_s;
        FakeSpotifyPlayer::TrackInfo duration = song();
        duration.lengthMs = 1;
        FakeSpotifyPlayer::TrackInfo album = song();
        album.album = u"Live"_s;
        FakeSpotifyPlayer::TrackInfo blank = song();
        blank.title = u"Song "_s;

        QTest::newRow("same track") << song() << false;
        QTest::newRow("new cover link") << cover << false;
        QTest::newRow("new duration") << duration << false;
        QTest::newRow("other album") << album << true;
        QTest::newRow("title with trailing blank") << blank << true;
    }

    void everyReadRepublishesStateAndPosition()
    {
        QFETCH(FakeSpotifyPlayer::TrackInfo, next);
        QFETCH(bool, trackPublished);

        launchWith(song(), u"Paused"_s, 12'500'000);
        m_nowPlaying->start();
        // A copy from before the second read, to show later that an unpublished change is not
        // stored silently either.
        const Track first = *m_nowPlaying->track();
        m_events.clear();

        m_player->setTrack(next);
        m_player->setPositionUs(40'000'000); // the user sought
        // Another start() reads at once, so the test need not wait for the timer.
        m_nowPlaying->start();

        QStringList expected { u"isPlaying false"_s, u"position 40"_s };
        if (trackPublished)
            expected.prepend(u"track "_s + next.title);
        QCOMPARE(m_events, expected);
        QCOMPARE(m_nowPlaying->positionSec(), 40.0);
        // In the "new duration" row the stored track must still say 215000 although the player now
        // reports 1.
        if (!trackPublished)
            QCOMPARE(m_nowPlaying->track(), std::optional(first));
        else
            QCOMPARE(m_nowPlaying->track()->title, next.title);
    }

    void playerQuitsWhileTrackIsSet()
    {
        launchWith(song(), u"Playing"_s, 12'500'000);
        m_nowPlaying->start();
        m_events.clear();

        m_player->quit();
        // This read finds no player and clears the track and the play state. The position is
        // neither reset nor announced, so it stays at 12.5.
        m_nowPlaying->start();
        QCOMPARE(m_events, QStringList({ u"track none"_s, u"isPlaying false"_s }));
        QCOMPARE(m_nowPlaying->positionSec(), 12.5);

        // Already cleared: not even the play state is written again.
        m_events.clear();
        m_nowPlaying->start();
        QCOMPARE(m_events, QStringList());
    }

    void unusableReadChangesNothing()
    {
        launchWith(song(), u"Playing"_s, 12'500'000);
        m_nowPlaying->start();
        m_events.clear();

        // The player still runs but describes no track. Unlike a quit, this keeps the old track,
        // play state and position.
        m_player->setMetadata({});
        m_nowPlaying->start();
        QCOMPARE(m_events, QStringList());
        QCOMPARE(m_nowPlaying->track()->title, u"Song"_s);
    }

    void timedReadFollowsThePlayer()
    {
        launchWith(song(), u"Paused"_s, 12'500'000);
        m_nowPlaying->start();
        // No start() follows and the paused advance cannot move the position, so only a timed read
        // can bring in 42.
        m_player->setPositionUs(42'000'000);
        QTRY_COMPARE_WITH_TIMEOUT(m_nowPlaying->positionSec(), 42.0, 10000);
    }

    void advanceRunsOnlyWhilePlaying()
    {
        launchWith(song(), u"Paused"_s, 12'500'000);
        m_nowPlaying->start();
        m_events.clear();

        // A whole read interval passes while paused: only the read itself notifies.
        const int reads = m_player->propertyReads();
        // The clock moves a full second while paused, yet the position below must remain 12.5.
        m_now += 1s;
        QTRY_VERIFY_WITH_TIMEOUT(m_player->propertyReads() > reads, 10000);
        QCOMPARE(m_events, QStringList({ u"isPlaying false"_s, u"position 12.5"_s }));

        m_player->setPlaybackStatus(u"Playing"_s);
        // Reads the new state now, so that the next 250 ms are measured from this moment: 12.5 +
        // 0.25 = 12.75.
        m_nowPlaying->start();
        m_events.clear();
        m_now += 250ms;
        QTRY_COMPARE_WITH_TIMEOUT(m_nowPlaying->positionSec(), 12.75, 10000);
        // The first notification already carries the full step, because the advance uses the
        // clock's difference and not a fixed amount per timer shot.
        QCOMPARE(m_events.first(), u"position 12.75"_s);
        // The advance measures from its own last write and notifies even when nothing moved.
        QTRY_VERIFY_WITH_TIMEOUT(m_events.count(u"position 12.75"_s) >= 2, 10000);
        m_now += 250ms;
        QTRY_COMPARE_WITH_TIMEOUT(m_nowPlaying->positionSec(), 13.0, 10000);
    }

    void failingReadsKeepTheAdvanceGoing()
    {
        launchWith(song(), u"Playing"_s, 10'000'000);
        m_nowPlaying->start();
        // From here on reads fail, so nothing but the advance can change the position.
        m_player->setAnswer(FakeSpotifyPlayer::Answer::WithError);

        m_now += 500ms;
        QTRY_COMPARE_WITH_TIMEOUT(m_nowPlaying->positionSec(), 10.5, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_log.isEmpty(), 10000);
        QCOMPARE(m_log.first(),
            u"Spotify AppleScript error: org.freedesktop.DBus.Error.Failed: The player is not itself"_s);
        // Added to the 10.5 already reached, this gives 11.5: the failed read in between neither
        // restored the old position nor swallowed time.
        m_now += 1s;
        QTRY_COMPARE_WITH_TIMEOUT(m_nowPlaying->positionSec(), 11.5, 10000);
        QVERIFY(m_nowPlaying->isPlaying());
        // An error answer is not taken for a player that has quit, which would have cleared the
        // track.
        QVERIFY(!m_events.contains(u"track none"_s));
    }

    void positionIsNotClamped()
    {
        FakeSpotifyPlayer::TrackInfo shortSong = song();
        // The track lasts 100 s and starts at 99.5, so two more seconds lead to 101.5, past its
        // end. Failing reads keep the player's own position from replacing that value.
        shortSong.lengthMs = 100'000;
        launchWith(shortSong, u"Playing"_s, 99'500'000);
        m_nowPlaying->start();
        m_player->setAnswer(FakeSpotifyPlayer::Answer::WithError);
        m_now += 2s;
        QTRY_COMPARE_WITH_TIMEOUT(m_nowPlaying->positionSec(), 101.5, 10000);
    }

    void toggleFromPausedFlipsAtOnceAndRereads()
    {
        launchWith(song(), u"Paused"_s, 30'000'000);
        m_nowPlaying->start();
        // With the timed reads off, the one extra read counted below can only come from the
        // toggle.
        stopTimedReads();
        const int reads = m_player->propertyReads();
        m_events.clear();

        m_now += 800ms;
        m_nowPlaying->togglePlayPause();
        // The flip is announced before any read confirms it, and the position is not announced
        // with it.
        QCOMPARE(m_events, QStringList({ u"isPlaying true"_s }));
        QCOMPARE(m_player->playPauseCalls(), 1);
        QCOMPARE(m_player->playbackStatus(), u"Playing"_s);

        QTRY_COMPARE_WITH_TIMEOUT(m_player->propertyReads(), reads + 1, 10000);
        // The first advance adds the whole time since the last read, then the read corrects it.
        QCOMPARE(m_events.value(1), u"position 30.8"_s);
        // Index 0 holds the toggle's own notification, so a later one must come from the reread.
        // The fake's position stayed at 30, which replaces the advanced 30.8.
        const qsizetype reread = m_events.lastIndexOf(u"isPlaying true"_s);
        QVERIFY(reread > 1);
        QCOMPARE(m_events.value(reread + 1), u"position 30"_s);
        QCOMPARE(m_nowPlaying->isPlaying(), true);
    }

    void everyToggleRereadsOnItsOwn()
    {
        launchWith(song(), u"Playing"_s, 30'000'000);
        m_nowPlaying->start();
        stopTimedReads();
        const int reads = m_player->propertyReads();
        m_events.clear();

        m_nowPlaying->togglePlayPause();
        m_nowPlaying->togglePlayPause();
        QCOMPARE(m_events, QStringList({ u"isPlaying false"_s, u"isPlaying true"_s }));
        QCOMPARE(m_player->playPauseCalls(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_player->propertyReads(), reads + 2, 10000);
        // One comes from the second toggle and one from each of the two rereads, as the player is
        // playing again by then. Merged rereads would give fewer.
        QCOMPARE(m_events.count(u"isPlaying true"_s), 3);
    }

    void toggleWithoutPlayerKeepsTheOptimisticState()
    {
        m_nowPlaying->start();
        // The command fails and is logged, but the flipped state is not taken back.
        m_nowPlaying->togglePlayPause();
        QCOMPARE(m_events, QStringList({ u"isPlaying true"_s }));
        QCOMPARE(m_log.size(), 1);
        QVERIFY(m_log.first().startsWith(u"Spotify AppleScript error: "_s));

        m_now += 1s;
        QTRY_COMPARE_WITH_TIMEOUT(m_nowPlaying->positionSec(), 1.0, 10000);
        // Reads that find no player change nothing when no track is set, so the state survives
        // them and the advance counts from 0 to 1.
        QVERIFY(m_nowPlaying->isPlaying());
        QCOMPARE(m_nowPlaying->track(), std::nullopt);
    }

    void secondStartLeavesOnePairOfTimers()
    {
        launchWith(song(), u"Playing"_s, 0);
        m_nowPlaying->start();
        const int reads = m_player->propertyReads();
        m_nowPlaying->start();
        // No events are processed between the two calls, so the single extra read is the one
        // start() makes itself.
        QCOMPARE(m_player->propertyReads(), reads + 1);

        const QList<QTimer *> timers = m_nowPlaying->findChildren<QTimer *>();
        QCOMPARE(timers.size(), 2);
        // The intervals are written out here instead of taken from NowPlaying's constants, so a
        // changed constant fails this test.
        const auto read = std::find_if(
            timers.begin(), timers.end(),
            [](const QTimer *t) { return t->intervalAsDuration() == 1000ms; });
        const auto advance = std::find_if(timers.begin(), timers.end(),
            [](const QTimer *t) { return t->intervalAsDuration() == 50ms; });
        QVERIFY(read != timers.end() && advance != timers.end());
        QVERIFY((*read)->isActive() && !(*read)->isSingleShot());
        QVERIFY((*advance)->isActive() && !(*advance)->isSingleShot());
        QCOMPARE((*advance)->timerType(), Qt::PreciseTimer);

        m_nowPlaying->stop();
        // The timers are no longer children when stop() returns; no event loop pass is needed.
        QCOMPARE(m_nowPlaying->findChildren<QTimer *>().size(), 0);
    }

    // The advance writes nothing while paused, so its timer sleeps then and wakes with play.
    void advanceTimerRunsOnlyWhilePlaying()
    {
        launchWith(song(), u"Paused"_s, 20'000'000);
        m_nowPlaying->start();
        stopTimedReads();
        QVERIFY(!advanceTimer()->isActive());

        m_player->setPlaybackStatus(u"Playing"_s);
        m_nowPlaying->start();
        // Needed again after each start(), which sets the read timer going once more.
        stopTimedReads();
        QVERIFY(advanceTimer()->isActive());
        const int reads = m_player->propertyReads();
        m_nowPlaying->togglePlayPause();
        QVERIFY(!advanceTimer()->isActive());
        // The read after the command finds the player paused: the timer stays asleep.
        QTRY_COMPARE_WITH_TIMEOUT(m_player->propertyReads(), reads + 1, 10000);
        QVERIFY(!advanceTimer()->isActive());

        // Asleep for longer than many advances: the first one after play resumes adds the whole
        // time since the last read, as it did when the timer ran through the pause.
        m_events.clear();
        m_now += 3s;
        m_nowPlaying->togglePlayPause();
        QVERIFY(advanceTimer()->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(m_events.size() >= 2, 10000);
        // Only the first two are compared, since further advances and the reread may already have
        // added more. The position is 20 + 3 = 23.
        QCOMPARE(m_events.mid(0, 2), QStringList({ u"isPlaying true"_s, u"position 23"_s }));

        m_player->quit();
        m_nowPlaying->start();
        QVERIFY(!advanceTimer()->isActive());
    }

private:
    // Finds the timer by its interval on each call, so no pointer is held across a start(). A
    // missing timer aborts the run through qFatal, and callers never get null.
    [[nodiscard]] QTimer *advanceTimer() const
    {
        for (QTimer *timer : m_nowPlaying->findChildren<QTimer *>())
            if (timer->intervalAsDuration() == NowPlaying::tickInterval)
                return timer;
        qFatal("no advance timer");
    }

    static FakeSpotifyPlayer::TrackInfo song()
    {
        return { u"Song"_s, { u"Band"_s }, u"LP"_s, 215000,
            u"https://open.spotify.com/image/ab67"_s };
    }

    // Must come before the start() that is meant to see these values; positionUs is in
    // microseconds.
    void launchWith(
        const FakeSpotifyPlayer::TrackInfo &track, const QString &status, qint64 positionUs)
    {
        QVERIFY(m_player->launch());
        m_player->setTrack(track);
        m_player->setPlaybackStatus(status);
        m_player->setPositionUs(positionUs);
    }

    // Leaves the advance running and the reads to the test and the play/pause command.
    void stopTimedReads()
    {
        for (QTimer *timer : m_nowPlaying->findChildren<QTimer *>())
            if (timer->intervalAsDuration() == NowPlaying::pollInterval)
                timer->stop();
    }

    std::unique_ptr<FakeSpotifyPlayer> m_player;
    std::unique_ptr<NowPlaying> m_nowPlaying;
    // Moved only by the tests; waiting in a QTRY macro leaves it unchanged.
    std::chrono::system_clock::time_point m_now;
    QStringList m_events;
    QStringList m_log;
};

// Supplies a QCoreApplication, whose event handling the timers need, without requiring a display.
// The moc include below is there because the Q_OBJECT class lives in a source file.
QTEST_GUILESS_MAIN(tst_NowPlaying)
#include "tst_NowPlaying.moc"
