#pragma once

#include <QElapsedTimer>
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
    // The display's own period: the frames keep to it on average, though the timer counts whole
    // milliseconds.
    void setFrameInterval(std::chrono::nanoseconds interval);

    // Starts ticking; the first frame's time counts from now. While ticking, brings frames left
    // out by skipFrames() back to the next period.
    void wake();
    void stop();
    // Leaves out the next `count` frames, which would show nothing new; called on a frame.
    void skipFrames(int count);
    [[nodiscard]] bool isSkipping() const { return m_skipping; }
    // A wake-up that came anyway: the next frame, due within `within`, is drawn now rather than
    // on a wake-up of its own. The frames after it keep their times.
    void catchUp(std::chrono::nanoseconds within);
    [[nodiscard]] double frameSeconds() const;
    [[nodiscard]] bool isRunning() const { return m_timer.isActive(); }

Q_SIGNALS:
    void frame(double seconds);

private:
    void tick();
    void scheduleNext();
    void arm();

    QTimer m_timer;
    Clock m_clock;
    qint64 m_last = 0;
    // The schedule follows real time, whatever clock the frames' seconds come from.
    QElapsedTimer m_schedule;
    std::chrono::nanoseconds m_period = std::chrono::milliseconds(16);
    std::chrono::nanoseconds m_nextFrame {};
    bool m_skipping = false;
};
