#include "overlay/AnimationDriver.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {
// A frame longer than this (a stalled event loop) advances the springs by this much only, so
// an animation is never skipped over entirely.
constexpr double longestFrame = 0.1;
} // namespace

AnimationDriver::AnimationDriver(QObject *parent)
    : QObject(parent)
    , m_clock(&AnimationDriver::monotonicNanoseconds)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    m_schedule.start();
    connect(&m_timer, &QTimer::timeout, this, &AnimationDriver::tick);
}

AnimationDriver::~AnimationDriver() = default;

qint64 AnimationDriver::monotonicNanoseconds()
{
    static const QElapsedTimer monotonic = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return monotonic.nsecsElapsed();
}

void AnimationDriver::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void AnimationDriver::setFrameInterval(std::chrono::nanoseconds interval)
{
    m_period = std::max<std::chrono::nanoseconds>(interval, std::chrono::milliseconds(1));
}

void AnimationDriver::wake()
{
    if (!m_timer.isActive())
        m_last = m_clock();
    else if (!m_skipping)
        return;
    // Something new to show: a frame left out comes back to the next period.
    m_skipping = false;
    m_nextFrame = std::chrono::nanoseconds(m_schedule.nsecsElapsed());
    scheduleNext();
}

double AnimationDriver::frameSeconds() const
{
    return std::chrono::duration<double>(m_period).count();
}

void AnimationDriver::skipFrames(int count)
{
    // The frame after them still advances by its whole time.
    count = std::min(count, int(longestFrame / frameSeconds()) - 1);
    if (count <= 0 || !m_timer.isActive())
        return;
    m_skipping = true;
    m_nextFrame += m_period * count;
    arm();
}

void AnimationDriver::catchUp(std::chrono::nanoseconds within)
{
    if (!m_timer.isActive()
        || m_nextFrame - std::chrono::nanoseconds(m_schedule.nsecsElapsed()) > within)
        return;
    m_timer.stop();
    tick();
}

void AnimationDriver::scheduleNext()
{
    using namespace std::chrono;
    const nanoseconds now(m_schedule.nsecsElapsed());
    m_nextFrame += m_period;
    // A late frame does not make the next ones hurry to catch up.
    if (m_nextFrame <= now)
        m_nextFrame = now + m_period;
    arm();
}

void AnimationDriver::arm()
{
    using namespace std::chrono;
    const nanoseconds now(m_schedule.nsecsElapsed());
    // Never before its time, so that another wake-up due at the same moment comes first and
    // can take the frame with it.
    m_timer.start(std::max(ceil<milliseconds>(m_nextFrame - now), milliseconds(1)));
}

void AnimationDriver::stop()
{
    m_timer.stop();
    m_skipping = false;
}

void AnimationDriver::tick()
{
    const qint64 now = m_clock();
    const double seconds = std::min(longestFrame, double(now - m_last) / 1e9);
    m_last = now;
    m_skipping = false;
    scheduleNext();
    Q_EMIT frame(seconds);
}
