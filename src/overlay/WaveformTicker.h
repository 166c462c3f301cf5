#pragma once

#include "overlay/AnimationDriver.h"

#include <QObject>
#include <QTimer>

// The clock of the play-state glyph's looping highlight, and its steps: while running it says
// `stepped` once each step of the highlight has begun (five a second), so that the glyph alone
// repaints; stopped, it wakes nobody. Each wake-up of the event loop costs a desktop more than the
// glyph's repaint, so a step rides on one that comes anyway where it can: the owner calls
// catchUp() on the player's advances (twenty a second while it plays) and on animation frames,
// and the ticker's own timer wakes the loop only when none came shortly after a step began.
class WaveformTicker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WaveformTicker)

public:
    explicit WaveformTicker(QObject *parent = nullptr);
    ~WaveformTicker() override;

    // Monotonic nanoseconds; replaceable for still pictures and stepped time.
    void setClock(AnimationDriver::Clock clock);
    // The highlight's time, in seconds of the clock.
    [[nodiscard]] double seconds() const;

    // Runs while the glyph shows the playing waveform.
    void setRunning(bool running);
    [[nodiscard]] bool isRunning() const { return m_timer.isActive(); }
    // A wake-up that came anyway: steps now if a step began since the last.
    void catchUp();

Q_SIGNALS:
    void stepped();

private:
    void scheduleStep();
    void step();
    [[nodiscard]] qint64 currentStep() const;

    QTimer m_timer;
    AnimationDriver::Clock m_clock;
    qint64 m_shownStep = 0;
};
