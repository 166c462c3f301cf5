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
    connect(&m_timer, &QTimer::timeout, this, &WaveformTicker::step);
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

qint64 WaveformTicker::currentStep() const
{
    return qint64(std::floor(seconds() / PillGlyphs::WaveformEffect::stepSeconds));
}

void WaveformTicker::setRunning(bool running)
{
    if (!running) {
        m_timer.stop();
    } else if (!m_timer.isActive()) {
        // The owner paints the glyph as it starts.
        m_shownStep = currentStep();
        scheduleStep();
    }
}

void WaveformTicker::catchUp()
{
    if (m_timer.isActive() && currentStep() != m_shownStep)
        step();
}

void WaveformTicker::step()
{
    m_shownStep = currentStep();
    scheduleStep();
    Q_EMIT stepped();
}

void WaveformTicker::scheduleStep()
{
    using namespace std::chrono_literals;
    // Later than the player's next advance (every 50 ms while it plays), which steps first.
    constexpr auto waitForAWakeUp = 60ms;
    const double wait = PillGlyphs::WaveformEffect::secondsToNextStep(seconds());
    // Past the step's start, so that the repaint reads the new step.
    m_timer.start(std::chrono::milliseconds(int(std::ceil(wait * 1000)) + 1) + waitForAWakeUp);
}
