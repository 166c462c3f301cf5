// The pill's painting costs: a steady line must repaint nothing, and a change of the line must
// animate at the display's rate with cheap frames.
#include "BenchSupport.h"
#include "nowplaying/Lyrics.h"
#include "nowplaying/NowPlaying.h"
#include "overlay/NotchRootView.h"
#include "overlay/PillPainter.h"
#include "support/FakePlayerProcess.h"
#include "support/LoopbackHttpServer.h"
#include "support/OwnedPillSources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using Bench::processCpuSeconds;
using Bench::runFor;
using Bench::waitFor;

namespace {

// Counts paints, and apart from them those of the play-state glyph alone, whose highlight
// steps a few times a second while the player plays.
struct PaintCounter {
    int paints = 0;
    int glyphPaints = 0;
    // Must be started before the first paint is counted, as the stamps are read from it.
    QElapsedTimer sinceFirst;
    // One entry for each paint counted in `paints`, none for the glyph's; framesPerSecond takes
    // differences of its size.
    QList<qint64> stamps;
    // Asked again at each paint because the glyph moves with the pill's layout. While it is unset,
    // all paints count in `paints`.
    std::function<QRect()> glyphs;

    void count(const QRegion &area)
    {
        // The whole painted area must lie inside the glyph's bounds. A paint that covers the glyph
        // and anything else counts as a full one.
        if (glyphs && glyphs().contains(area.boundingRect())) {
            ++glyphPaints;
            return;
        }
        ++paints;
        stamps.append(sinceFirst.nsecsElapsed());
    }
};

bool accepted(FakePlayerProcess &player, const QString &command)
{
    return player.command(command).startsWith("ok");
}

// Takes a copy, so sorting leaves the caller's order alone; main still needs frameMs in frame
// order to name the worst frame. An empty list gives 0, and of 1, 2, 3, 4 the result is 3.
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

    // 1. A steady line while the player plays: the poller reads once a second and advances
    // the position twenty times a second, for ten seconds.
    LoopbackHttpServer lyrics;
    if (!lyrics.listen()) {
        std::printf("no loopback server\n");
        return 1;
    }
    // The second line is due at 60 s. Starting from 2 s, the longest waits below and the ten
    // measured seconds together end near 33 s, so the first line stays current throughout.
    lyrics.setResponse({ .body = "{\"syncedLyrics\":\"[00:01.00]A line that stays a while\\n"
                                 "[01:00.00]The next one\"}" });
    FakePlayerProcess player(std::chrono::seconds(10));
    if (!player.start()
        || !accepted(player, u"track\ttitle=Steady\tartist=Bench\talbum=Marks\tlength=215000"_s)
        || !accepted(player, u"seek 2"_s) || !accepted(player, u"play"_s)) {
        std::printf("the fake player did not start\n");
        return 1;
    }

    OwnedPillSources sources;
    sources.lyrics.api().setBaseAddress(lyrics.baseUrl());
    NotchRootView view(sources.sources());
    view.resize(640, 540);
    view.show();
    PaintCounter counter;
    counter.sinceFirst.start();
    counter.glyphs = [&view] {
        return PillPainter::waveformBounds(view.width(), view.pillFrame().layout).toAlignedRect();
    };
    QObject::connect(
        &view, &NotchRootView::painted, [&counter](const QRegion &area) { counter.count(area); });
    if (!waitFor([&view] { return view.currentLineText() == u"A line that stays a while"_s; },
            std::chrono::milliseconds(15000))) {
        std::printf("the line never showed: \"%s\"\n", qPrintable(view.currentLineText()));
        return 1;
    }
    // The result is not checked: if the pill were still animating, its paints would appear in the
    // steady count and fail the target there.
    waitFor([&view] { return !view.isAnimating(); }, std::chrono::milliseconds(5000));
    runFor(std::chrono::milliseconds(300));
    // Paints from the start-up and the first line's arrival are subtracted through these two
    // snapshots.
    const int paintsBefore = counter.paints;
    const int glyphPaintsBefore = counter.glyphPaints;
    int notifications = 0;
    QObject::connect(&view.nowPlaying(), &NowPlaying::positionSecChanged, &view,
        [&notifications] { ++notifications; });

    const double cpuStart = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(std::chrono::milliseconds(10000));
    const double cpu = processCpuSeconds() - cpuStart;
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const int steadyPaints = counter.paints - paintsBefore;
    const int glyphPaints = counter.glyphPaints - glyphPaintsBefore;
    std::printf("steady line, %.1f s, %d position notifications: %d paints beyond the glyph "
                "(target 0), %d of the glyph's highlight (target <= 6 a second), CPU %.3f%% of "
                "one core, poller included (target < 0.5%%)\n",
        seconds, notifications, steadyPaints, glyphPaints, 100 * cpu / seconds);
    // About 200 notifications are due in ten seconds. Asking for more than 150 proves that the
    // position was really advancing; a stalled player would also give zero paints and pass for
    // nothing. The CPU limit of 0.005 is 50 ms over ten seconds.
    ok = ok && steadyPaints == 0 && glyphPaints <= 6 * seconds && notifications > 150
        && cpu / seconds < 0.005;

    // 2. The frames of animations: how many the driver produces per second, first for the
    // line that the poller's advance replaces, then for the pointer's arrival.
    auto framesPerSecond = [&view, &counter](const char *what) {
        // Must be called as soon as the animation is under way, since it measures until the view
        // stops animating. Glyph paints leave no stamps and so cannot raise the rate: 24 stamps in
        // 0.4 s are 60 frames per second.
        const qint64 start = counter.sinceFirst.nsecsElapsed();
        const qsizetype first = counter.stamps.size();
        waitFor([&view] { return !view.isAnimating(); }, std::chrono::milliseconds(5000));
        const double animationSeconds = double(counter.sinceFirst.nsecsElapsed() - start) / 1e9;
        const auto frames = double(counter.stamps.size() - first);
        std::printf("%s: %.0f paints in %.2f s, %.0f frames per second\n", what, frames,
            animationSeconds, frames / animationSeconds);
        return frames / animationSeconds;
    };
    // Lands 0.3 s before the second line's time, so that playback brings the change and not the
    // seek itself.
    if (!accepted(player, u"seek 59.7"_s)
        || !waitFor([&view] { return view.currentLineText() == u"The next one"_s; },
            std::chrono::milliseconds(5000))) {
        std::printf("the next line never came\n");
        return 1;
    }
    // The call stands left of `&& ok` so that it runs and prints even after an earlier target was
    // missed.
    ok = framesPerSecond("line change") > 40 && ok;
    view.pointerInsideDidChange(true);
    ok = framesPerSecond("hover animation") > 40 && ok;

    // 3. The cost of one frame of a line change, painted into a window-sized buffer.
    PillPainter painter;
    // Measured with the painter's own font, so the layout's width matches the text that is drawn.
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
        // Round 0 takes `second`, as `first` is already the target; from then on they alternate,
        // so the text changes in every round and there is a morph to paint.
        const QString &text = round % 2 ? first : second;
        animator.setTarget(layoutFor(text), text, &PillSprings::morph);
        while (animator.isMoving()) {
            // A fixed step of 1/60 s, whatever the painting took, so a slow machine paints the
            // same sequence of steps as a fast one.
            animator.advance(1.0 / 60);
            QElapsedTimer frame;
            // Started after the advance: the figure covers clearing and painting, not the
            // animator's arithmetic.
            frame.start();
            // Without this the previous frame would show through the transparent parts.
            buffer.fill(Qt::transparent);
            QPainter p(&buffer);
            painter.paint(p, 640, animator.frame());
            // Ends the painter before the clock is read, so that its closing work belongs to the
            // frame.
            p.end();
            frameMs.append(double(frame.nsecsElapsed()) / 1e6);
        }
    }
    // An iterator into the unsorted list, whose distance from the start is the frame number
    // printed below; the percentile therefore sorts a copy.
    const auto worstAt = std::max_element(frameMs.cbegin(), frameMs.cend());
    const double worst = *worstAt;
    QList<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    // With 600 frames this is index 594, leaving five slower ones above it.
    const double p99 = sorted.at(sorted.size() * 99 / 100);
    std::printf("line change frames: %lld, median %.3f ms, 99th percentile %.3f ms, worst %.3f ms "
                "(frame %lld) (target < 2 ms)\n",
        static_cast<long long>(frameMs.size()), median(frameMs), p99, worst,
        static_cast<long long>(worstAt - frameMs.cbegin()));
    // The 99th percentile decides, so a single frame delayed by the system does not fail the run;
    // the median and the worst are printed for information.
    ok = ok && p99 < 2;

    return ok ? 0 : 1;
}
