#pragma once

#include "overlay/AnimationDriver.h"

#include <QObject>
#include <QTimer>

// The clock of the play-state glyph's looping highlight, and its steps: while running it says
// `stepped` just after each step of the highlight begins (five a second), so that the glyph
// alone repaints; stopped, it wakes nobody.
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

Q_SIGNALS:
    void stepped();

private:
    void scheduleStep();

    QTimer m_timer;
    AnimationDriver::Clock m_clock;
};
