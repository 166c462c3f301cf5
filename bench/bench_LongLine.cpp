// Long lines and titles: how long the main thread stalls and how much memory they add while the
// overlay shows them, against a line of ordinary length. Run without arguments for every case,
// or with "line" or "title" and a length for one.
#include "BenchSupport.h"
#include "nowplaying/Lyrics.h"
#include "nowplaying/NowPlaying.h"
#include "overlay/NotchRootView.h"
#include "overlay/NotchWindow.h"
#include "support/FakePlayerProcess.h"
#include "support/LongText.h"
#include "support/LoopbackHttpServer.h"
#include "support/OwnedPillSources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QUrlQuery>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;
using Bench::processCpuSeconds;
using Bench::runFor;
using Bench::waitFor;

namespace {

// Kilobytes of a field of /proc/self/status.
double statusKiB(const QByteArray &field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble();
    return 0;
}

double residentMiB()
{
    return statusKiB("VmRSS") / 1024;
}

double peakMiB()
{
    return statusKiB("VmHWM") / 1024;
}

// From here on the peak counts from the current resident size.
void resetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The longest time the event loop went without turning: a timer that should fire every
// millisecond notes each gap.
class StallMeter final
{
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worst = std::max(m_worst, now - m_last);
            if (now - m_last > 50'000'000)
                m_over50 += now - m_last;
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    void reset()
    {
        m_last = m_clock.nsecsElapsed();
        m_worst = 0;
        m_over50 = 0;
    }
    [[nodiscard]] double worstMs() const { return double(m_worst) / 1e6; }
    [[nodiscard]] double over50Ms() const { return double(m_over50) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
    qint64 m_over50 = 0;
};

bool accepted(FakePlayerProcess &player, const QString &command)
{
    return player.command(command).startsWith("ok");
}

struct Figures {
    double showSeconds {};
    double worstStallMs {};
    double stalledMs {};
    double addedMiB {};
    double peakAddedMiB {};
    double steadyCpuPercent {};
    double keptMiB {};
    int paints {};
};

void print(const char *what, qsizetype length, const Figures &f)
{
    std::printf("%-10s %9lld chars: shown after %6.2f s, longest stall %8.1f ms, stalled %8.1f "
                "ms, +%7.1f MB shown (peak +%7.1f MB), %5.1f%% CPU while shown, +%7.1f MB after "
                "it went, %d paints\n",
        what, static_cast<long long>(length), f.showSeconds, f.worstStallMs, f.stalledMs,
        f.addedMiB, f.peakAddedMiB, f.steadyCpuPercent, f.keptMiB, f.paints);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::chrono::milliseconds patience(qEnvironmentVariableIntValue("BENCH_PATIENCE_MS") > 0
            ? qEnvironmentVariableIntValue("BENCH_PATIENCE_MS")
            : 180000);

    // Lyrics by title: "Lyric <n>" has a line of n characters between two short ones; other
    // titles have none.
    LoopbackHttpServer lyrics;
    if (!lyrics.listen()) {
        std::printf("no loopback server\n");
        return 1;
    }
    lyrics.setHandler([](const LoopbackHttpServer::Request &request) {
        const QString title = QUrlQuery(request.url()).queryItemValue(u"track_name"_s);
        if (!title.startsWith(u"Lyric "_s))
            return LoopbackHttpServer::Response { .status = 404, .body = "{}" };
        const qsizetype length = title.mid(6).toLongLong();
        const QByteArray body = "{\"syncedLyrics\":\"[00:01.00]Before\\n[00:30.00]"
            + longText(length).toUtf8() + "\\n[10:00.00]After\"}";
        return LoopbackHttpServer::Response { .body = body };
    });

    FakePlayerProcess player(patience);
    if (!player.start()
        || !accepted(player, u"track\ttitle=Warm up\tartist=Bench\talbum=Marks\tlength=900000"_s)
        || !accepted(player, u"play"_s)) {
        std::printf("the fake player did not start\n");
        return 1;
    }

    OwnedPillSources sources;
    sources.lyrics.api().setBaseAddress(lyrics.baseUrl());
    NotchWindow window(sources.sources());
    window.showAtNotch();
    NotchRootView &view = window.rootView();
    StallMeter stalls;
    struct {
        int paints = 0;
    } counter;
    QObject::connect(
        &view, &NotchRootView::painted, [&counter] { ++counter.paints; });
    bool ok = waitFor([&view] { return view.currentLineText() == u"Warm up"_s; }, patience);
    waitFor([&view] { return !view.isAnimating(); }, patience);
    runFor(std::chrono::milliseconds(500));

    const auto showsSteady = [&view](const QString &text) {
        // The text last: comparing a long one costs the driver more than the application.
        return [&view, text] { return !view.isAnimating() && view.currentLineText() == text; };
    };
    const auto shows = [&](const QString &text) {
        if (waitFor(showsSteady(text), patience)) {
            return true;
        }
        std::printf("waited for \"%s\", the pill shows \"%s\"\n", qPrintable(text.left(40)),
            qPrintable(view.currentLineText().left(40)));
        return false;
    };
    // From `change` until `text` shows and its animation ends, then a second of it steady; then
    // `back` until `backText` shows.
    const auto measure = [&](const std::function<bool()> &change, const QString &text,
                             const std::function<bool()> &back, const QString &backText) {
        Figures f;
        runFor(std::chrono::milliseconds(300));
        const double before = residentMiB();
        resetPeak();
        stalls.reset();
        const int paintsBefore = counter.paints;
        QElapsedTimer shown;
        shown.start();
        ok = change() && shows(text) && ok;
        f.showSeconds = double(shown.nsecsElapsed()) / 1e9;
        const double cpuStart = processCpuSeconds();
        QElapsedTimer steady;
        steady.start();
        runFor(std::chrono::milliseconds(1000));
        f.steadyCpuPercent
            = 100 * (processCpuSeconds() - cpuStart) / (double(steady.nsecsElapsed()) / 1e9);
        f.worstStallMs = stalls.worstMs();
        f.stalledMs = stalls.over50Ms();
        f.addedMiB = residentMiB() - before;
        f.peakAddedMiB = peakMiB() - before;
        ok = back() && shows(backText) && ok;
        runFor(std::chrono::milliseconds(1500));
        f.keptMiB = residentMiB() - before;
        f.paints = counter.paints - paintsBefore;
        return f;
    };

    // A title is read over the bus at every read, so past some length the reads themselves cost
    // more than a frame; a line's cost does not grow with its length.
    std::printf("an ordinary length for reference, then long ones; targets for lines of every "
                "length and titles up to 100,000 characters: no stall over 33 ms (two frames), "
                "under 40 MB added\n");
    bool targetsMet = true;
    const auto check = [&targetsMet](const Figures &f) {
        targetsMet = targetsMet && f.worstStallMs < 33 && f.peakAddedMiB < 40;
    };
    // Either every case, or the one named: "line" or "title", and a length.
    const QStringList arguments = QCoreApplication::arguments();
    const QString only = arguments.value(1);
    QList<qsizetype> lengths { 40, 100'000, 1'000'000 };
    if (arguments.size() > 2)
        lengths = { arguments.at(2).toLongLong() };
    for (const qsizetype length : only == u"title"_s ? QList<qsizetype>() : lengths) {
        const QString title = u"Lyric "_s + QString::number(length);
        ok = accepted(player,
                 u"track\ttitle="_s + title + u"\tartist=Bench\talbum=Marks\tlength=900000"_s)
            && accepted(player, u"seek 2"_s) && shows(u"Before"_s) && ok;
        const Figures line = measure([&] { return accepted(player, u"seek 30.2"_s); },
            longText(length), [&] { return accepted(player, u"seek 600.2"_s); }, u"After"_s);
        print("line", length, line);
        check(line);
    }
    for (const qsizetype length : only == u"line"_s ? QList<qsizetype>() : lengths) {
        // Not a line shown before, whose images may still be kept.
        const QString title = longText(length, u"a title that the player reads out again ");
        const Figures f = measure(
            [&] {
                return accepted(player,
                    u"track\ttitle="_s + title + u"\tartist=Bench\talbum=Marks\tlength=900000"_s);
            },
            title,
            [&] {
                return accepted(
                    player, u"track\ttitle=Back\tartist=Bench\talbum=Marks\tlength=900000"_s);
            },
            u"Back"_s);
        print("title", length, f);
        if (length <= 100'000)
            check(f);
    }
    std::printf("targets %s\n", targetsMet ? "met" : "missed");
    if (!ok)
        std::printf("a line or title never showed\n");
    return ok ? 0 : 1;
}
