// The pointer monitor's cost: nothing while the pointer rests, little while it moves.
#include "BenchSupport.h"
#include "overlay/HoverMonitor.h"
#include "support/X11TestClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Run as a child process so that its own cost stays out of the figures: moves the pointer one
// pixel back and forth through XTEST (raw motion, as a mouse does) at `hz` for `seconds`.
int movePointer(int hz, int seconds)
{
    X11TestClient hand;
    if (!hand.isValid())
        return 1;
    const auto period = std::chrono::microseconds(1'000'000 / hz);
    auto next = std::chrono::steady_clock::now();
    const auto end = next + std::chrono::seconds(seconds);
    int direction = 1;
    while (next < end) {
        hand.movePointerBy(QPoint(direction, 0));
        direction = -direction;
        next += period;
        std::this_thread::sleep_until(next);
    }
    return 0;
}

// Runs the event loop for `seconds` and reports this process's CPU over that time.
double measure(int seconds, QProcess *mover)
{
    if (mover != nullptr) {
        mover->start();
        mover->waitForStarted();
    }
    const double cpuBefore = Bench::processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    const double cpu = Bench::processCpuSeconds() - cpuBefore;
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    if (mover != nullptr)
        mover->waitForFinished();
    return 100.0 * cpu / elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--move") == 0)
        return movePointer(std::atoi(argv[2]), std::atoi(argv[3]));

    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    // The pointer stays away from the zone (the server starts it at the screen's centre), so
    // the moves cost evaluations and never a publication.
    HoverMonitor monitor;
    monitor.start();

    const double rest = measure(seconds, nullptr);
    std::printf("at rest, %d s: %.3f%% of one core\n", seconds, rest);

    QProcess mover;
    mover.setProgram(QCoreApplication::applicationFilePath());
    mover.setArguments({ u"--move"_s, u"100"_s, QString::number(seconds) });
    const double moving = measure(seconds, &mover);
    std::printf("moving at 100 Hz, %d s: %.3f%% of one core\n", seconds, moving);

    const bool ok = mover.exitStatus() == QProcess::NormalExit && mover.exitCode() == 0;
    if (!ok)
        std::fprintf(stderr, "the pointer did not move\n");
    std::printf("targets: no measurable CPU at rest (under 0.05%%), under 2%% moving: %s\n",
        rest < 0.05 && moving < 2.0 ? "met" : "NOT met");
    return ok ? 0 : 1;
}
