// The pill's painting costs: a steady line must repaint nothing, and a change of the line must
// animate at the display's rate with cheap frames.
#include "nowplaying/Lyrics.h"
#include "nowplaying/NowPlaying.h"
#include "overlay/ContentView.h"
#include "overlay/PillPainter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

double processCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

class PaintCounter final : public QObject
{
public:
    int paints = 0;
    QElapsedTimer sinceFirst;
    QList<qint64> stamps;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            stamps.append(sinceFirst.nsecsElapsed());
        }
        return false;
    }
};

void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    bool ok = true;

    // 1. A steady line: twenty notifications a second for ten seconds.
    NotchRootView view;
    view.resize(640, 540);
    view.show();
    PaintCounter counter;
    counter.sinceFirst.start();
    view.installEventFilter(&counter);
    runFor(500);
    view.settleAnimations();
    runFor(200);
    const int paintsBefore = counter.paints;

    QTimer notifications;
    notifications.setTimerType(Qt::PreciseTimer);
    QObject::connect(&notifications, &QTimer::timeout, &view,
        [&view] { Q_EMIT view.nowPlaying().positionSecChanged(); });
    const double cpuStart = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    notifications.start(50);
    runFor(10000);
    notifications.stop();
    const double cpu = processCpuSeconds() - cpuStart;
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const int steadyPaints = counter.paints - paintsBefore;
    std::printf(
        "steady line, %.1f s: %d paints (target 0), CPU %.3f%% of one core (target < 0.5%%)\n",
        seconds, steadyPaints, 100 * cpu / seconds);
    ok = ok && steadyPaints == 0 && cpu / seconds < 0.005;

    // 2. The frames of an animation: how many the driver produces per second.
    counter.stamps.clear();
    view.pointerInsideDidChange(true);
    QElapsedTimer animation;
    animation.start();
    while (view.isAnimating() && animation.elapsed() < 5000) {
        runFor(10);
    }
    const double animationSeconds = double(animation.nsecsElapsed()) / 1e9;
    const double fps = double(counter.stamps.size()) / animationSeconds;
    std::printf("hover animation: %lld paints in %.2f s, %.0f frames per second\n",
        static_cast<long long>(counter.stamps.size()), animationSeconds, fps);
    ok = ok && fps > 40;

    // 3. The cost of one frame of a line change, painted into a window-sized buffer.
    PillPainter painter;
    const QFontMetricsF metrics(painter.lineFont());
    PillAnimator animator;
    auto layoutFor = [&metrics](const QString &text) {
        PillLayoutInput in;
        in.hovered = true;
        in.lineSize = QSizeF(metrics.horizontalAdvance(text), metrics.height());
        return layoutPill(in);
    };
    const QString first = u"Under the streetlights we were young"_s;
    const QString second = u"And every line was a promise we could keep"_s;
    animator.setTarget(layoutFor(first), first, nullptr);
    QImage buffer(640, 540, QImage::Format_ARGB32_Premultiplied);
    QList<double> frameMs;
    for (int round = 0; round < 20; ++round) {
        const QString &text = round % 2 ? first : second;
        animator.setTarget(layoutFor(text), text, &PillSprings::morph);
        while (animator.isMoving()) {
            animator.advance(1.0 / 60);
            QElapsedTimer frame;
            frame.start();
            buffer.fill(Qt::transparent);
            QPainter p(&buffer);
            painter.paint(p, 640, animator.frame());
            p.end();
            frameMs.append(double(frame.nsecsElapsed()) / 1e6);
        }
    }
    const double worst = *std::max_element(frameMs.cbegin(), frameMs.cend());
    QList<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    const double p99 = sorted.at(sorted.size() * 99 / 100);
    std::printf("line change frames: %lld, median %.3f ms, 99th percentile %.3f ms, worst %.3f ms "
                "(target < 2 ms)\n",
        static_cast<long long>(frameMs.size()), median(frameMs), p99, worst);
    ok = ok && p99 < 2;

    return ok ? 0 : 1;
}
