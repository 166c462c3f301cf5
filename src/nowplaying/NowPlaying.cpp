/*
 * Mirrors the player's track, play state and position by combining slow reads with local advances.
 * poll() takes the player's own values and stamps the time; between polls, tick() adds the time
 * elapsed since that stamp and moves it on. Both run on timers that start() creates and stop()
 * deletes, and setIsPlaying() also starts or halts the advance timer.
 */
#include "nowplaying/NowPlaying.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace {

void assertMainThread()
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
}

} // namespace

NowPlaying::NowPlaying(QObject *parent)
    : NowPlaying(&std::chrono::system_clock::now, parent)
{
}

NowPlaying::NowPlaying(WallClock clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_lastSyncDate(m_clock())
{
}

NowPlaying::~NowPlaying() = default;

void NowPlaying::start()
{
    // Drops the timers of an earlier start(), so that two pairs never run side by side.
    stop();
    poll();

    m_timer = new QTimer(this);
    m_timer->setInterval(pollInterval);
    connect(m_timer, &QTimer::timeout, this, [this] {
        assertMainThread();
        poll();
    });
    m_timer->start();

    m_ticker = new QTimer(this);
    m_ticker->setInterval(tickInterval);
    m_ticker->setTimerType(Qt::PreciseTimer);
    connect(m_ticker, &QTimer::timeout, this, [this] {
        assertMainThread();
        tick();
    });
    // The poll above ran before this timer existed, so setIsPlaying() could not start it.
    if (m_isPlaying)
        m_ticker->start();
}

void NowPlaying::stop()
{
    delete m_timer;
    m_timer = nullptr;
    delete m_ticker;
    m_ticker = nullptr;
}

void NowPlaying::togglePlayPause()
{
    // Shown at once, before the player has answered; the delayed poll below replaces the guess
    // with the real state.
    setIsPlaying(!m_isPlaying);
    SpotifyBridge::playPause();
    // Each command reads again on its own, whatever else is pending.
    QTimer::singleShot(rereadDelay, Qt::PreciseTimer, this, [this] {
        assertMainThread();
        poll();
    });
}

void NowPlaying::poll()
{
    if (!SpotifyBridge::isRunning()) {
        // Clears once when the player goes away; later polls find no track and emit nothing.
        if (m_track) {
            setTrack(std::nullopt);
            setIsPlaying(false);
        }
        return;
    }
    std::optional<SpotifyBridge::Snapshot> snapshot = SpotifyBridge::snapshot();
    // A failed read keeps the last known values.
    if (!snapshot)
        return;
    // A new cover link or duration alone is not a new track.
    if (!m_track || m_track->id() != snapshot->track.id())
        setTrack(std::move(snapshot->track));
    // Only the track may have been moved out of the snapshot; these fields are still intact.
    setIsPlaying(snapshot->isPlaying);
    setPositionSec(snapshot->positionSec);
    m_lastSyncDate = m_clock();
}

void NowPlaying::tick()
{
    if (!m_isPlaying)
        return;
    const auto now = m_clock();
    // At position 10 with 50 ms since the stamp, this gives 10.05. Measuring real time rather than
    // adding the interval keeps late ticks accurate.
    setPositionSec(m_positionSec + std::chrono::duration<double>(now - m_lastSyncDate).count());
    m_lastSyncDate = now;
}

void NowPlaying::setTrack(std::optional<Track> track)
{
    m_track = std::move(track);
    Q_EMIT trackChanged();
}

void NowPlaying::setIsPlaying(bool isPlaying)
{
    m_isPlaying = isPlaying;
    // An advance while paused writes nothing, so its timer sleeps then; the first advance after
    // play resumes still measures from the last read.
    if (m_ticker && m_ticker->isActive() != isPlaying) {
        if (isPlaying)
            m_ticker->start();
        else
            m_ticker->stop();
    }
    Q_EMIT isPlayingChanged();
}

void NowPlaying::setPositionSec(double positionSec)
{
    m_positionSec = positionSec;
    Q_EMIT positionSecChanged();
}
