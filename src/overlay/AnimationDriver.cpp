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
    m_timer.setInterval(std::chrono::milliseconds(16));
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

void AnimationDriver::setFrameInterval(std::chrono::milliseconds interval)
{
    m_timer.setInterval(std::max(std::chrono::milliseconds(1), interval));
}

void AnimationDriver::wake()
{
    if (!m_timer.isActive()) {
        m_last = m_clock();
        m_timer.start();
    }
}

void AnimationDriver::stop()
{
    m_timer.stop();
}

void AnimationDriver::tick()
{
    const qint64 now = m_clock();
    const double seconds = std::min(longestFrame, double(now - m_last) / 1e9);
    m_last = now;
    Q_EMIT frame(seconds);
}
