#pragma once

// What the benchmarks share: CPU time of this process and of others, waiting on the event
// loop, and the application in a process of its own (bench_SoakApp).
#include <QObject>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace Bench {

// Seconds on a monotonic clock.
[[nodiscard]] double nowSec();
// The CPU time this process has used, all threads.
[[nodiscard]] double processCpuSeconds();

// What /proc says of a process: its user and system time and its resident set, at `at`.
struct ProcessUsage {
    double at = 0;
    double cpuSec = 0;
    double residentMiB = 0;
};
[[nodiscard]] std::optional<ProcessUsage> usageOf(qint64 pid);
// Percent of one core `pid` used between two samples.
[[nodiscard]] double cpuPercent(const ProcessUsage &from, const ProcessUsage &to);

// Runs the event loop for that long.
void runFor(std::chrono::milliseconds duration);
// Runs the event loop until `condition` holds; false when it did not within `patience`.
bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds patience);

// The application started as its users start it, its lyrics from a loopback address. It says
// when it paints a new line, and on request how many frames it has painted.
class AppProcess final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppProcess)

public:
    // Frames the root view painted since the start: all of them, those of the play-state glyph
    // alone, and the device pixels they covered.
    struct Paints {
        qint64 frames = 0;
        qint64 glyphFrames = 0;
        qint64 pixels = 0;
    };

    explicit AppProcess(QObject *parent = nullptr);
    ~AppProcess() override;

    [[nodiscard]] bool start(const QUrl &lyricsBase,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    [[nodiscard]] qint64 pid() const { return m_pid; }
    [[nodiscard]] bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    [[nodiscard]] std::optional<Paints> paints(
        std::chrono::milliseconds patience = std::chrono::seconds(5));
    // Asks for the paints without waiting, unless an earlier question is still unanswered: how
    // long the answers take shows how long its event loop stalls.
    void ping();
    // The longest wait for an answer since the last call, the one still awaited included.
    [[nodiscard]] double takeLongestWaitSec();
    // Closes its standard input, which quits it; false when it did not end with status 0.
    bool quit(std::chrono::milliseconds patience = std::chrono::seconds(20));
    // Reads what it has said so far.
    void readLines();

Q_SIGNALS:
    // A new line painted, at `atSec` of the monotonic clock.
    void lineShown(double atSec, const QString &text);
    // It ended without being asked to.
    void ended(int exitCode, QProcess::ExitStatus status);

private:
    QProcess m_process;
    qint64 m_pid = 0;
    bool m_quitting = false;
    std::optional<Paints> m_paints;
    double m_askedAt = 0;
    bool m_asked = false;
    double m_longestWait = 0;
};

} // namespace Bench
