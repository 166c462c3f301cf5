#include "overlay/WaveformTicker.h"

#include "overlay/PillGlyphs.h"

#include <chrono>
#include <cmath>

WaveformTicker::WaveformTicker(QObject *parent)
    : QObject(parent)
    , m_clock(&AnimationDriver::monotonicNanoseconds)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        scheduleStep();
        Q_EMIT stepped();
    });
}

WaveformTicker::~WaveformTicker() = default;

void WaveformTicker::setClock(AnimationDriver::Clock clock)
{
    m_clock = std::move(clock);
}

double WaveformTicker::seconds() const
{
    return double(m_clock()) / 1e9;
}

void WaveformTicker::setRunning(bool running)
{
    if (!running)
        m_timer.stop();
    else if (!m_timer.isActive())
        scheduleStep();
}

void WaveformTicker::scheduleStep()
{
    const double wait = PillGlyphs::WaveformEffect::secondsToNextStep(seconds());
    // Just past the step's start, so that the repaint reads the new step.
    m_timer.start(std::chrono::milliseconds(int(std::ceil(wait * 1000)) + 1));
}
