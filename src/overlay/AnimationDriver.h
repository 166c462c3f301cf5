#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// The one frame clock of a window: ticks at the display's rate while something moves and not
// at all otherwise. The owner advances its springs on `frame` and stops the driver once they
// rest.
class AnimationDriver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnimationDriver)

public:
    using Clock = std::function<qint64()>; // monotonic nanoseconds

    // The process's monotonic clock, in nanoseconds: what every clock of the overlay reads
    // unless a test gives its own.
    [[nodiscard]] static qint64 monotonicNanoseconds();

    explicit AnimationDriver(QObject *parent = nullptr);
    ~AnimationDriver() override;

    void setClock(Clock clock);
    void setFrameInterval(std::chrono::milliseconds interval);

    // Starts ticking; the first frame's time counts from now.
    void wake();
    void stop();
    [[nodiscard]] bool isRunning() const { return m_timer.isActive(); }

Q_SIGNALS:
    void frame(double seconds);

private:
    void tick();

    QTimer m_timer;
    Clock m_clock;
    qint64 m_last = 0;
};
