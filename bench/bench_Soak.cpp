// The application under a long, busy evening, in a process of its own (bench_SoakApp): a track
// change every 5 s, a seek every 3 s, the player quitting and coming back every minute, the
// pointer crossing the pill every second, and a lyrics server that is slow, fails or drops the
// connection at random. Reports crashes, the application's memory and CPU, and how late each
// line appeared after the player reached its time.
#include "BenchSupport.h"
#include "support/FakeSpotifyPlayer.h"
#include "support/LoopbackHttpServer.h"
#include "support/X11TestClient.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;
using Bench::nowSec;
using Usage = Bench::ProcessUsage;

namespace {

// Runs the application against a fake player, a faulty lyrics server and a synthetic pointer, and
// judges the lines it shows by a log of where the player truly was. A one-second timer drives the
// schedule; changes of track or position and player exits append a Stretch to that log. When the
// application reports a painted line, shown() finds the stretch in force at that moment and files
// the line as a delay, an arrival, stale, early or wrong. The run ends when its time is up or the
// application exits, and both ways lead through finish() to the report and the exit status.
constexpr qint64 trackLengthMs = 200000;
// For this long after a seek or a track change the application may not have read the player
// yet (it reads once a second), so a line of what played before is no fault.
constexpr double unreadSec = 2.0;
// Timestamps of two processes: a line painted this little before its time is not early.
constexpr double clockSlackSec = 0.002;

// A track's lines: unique texts at known times, 0.6 to 1.4 s apart, in centiseconds as LRC
// carries them.
QList<double> lineTimes(int track)
{
    // Seeded by the track number alone, so the lyrics served for a track and the times its lines
    // are judged by agree although each side calls this separately.
    QRandomGenerator generator(quint32(track) * 7919u + 1u);
    QList<double> times;
    // bounded() excludes its upper end, so the gaps are 60 to 140 centiseconds. The last line
    // falls before 195 s, at least five seconds short of the track's end.
    for (int centis = 50; centis < trackLengthMs / 10 - 500; centis += generator.bounded(60, 141))
        times.append(centis / 100.0);
    return times;
}

// shown() reads the track and the zero-based index back out of this text with a pattern, so the
// two must change together.
QString lineText(int track, qsizetype index)
{
    return u"Soak %1 line %2"_s.arg(track).arg(index);
}

QByteArray lyricsJson(int track)
{
    QString lrc;
    const QList<double> times = lineTimes(track);
    for (qsizetype i = 0; i < times.size(); ++i) {
        // Rounds because the division by 100 is not exact: 1.15 * 100 comes out just under 115 and
        // would truncate to 114.
        const int centis = int(std::lround(times[i] * 100));
        // Writes a backslash and an n, the JSON escape for a newline, since the text goes into the
        // body by hand. The lines hold no quotes or backslashes that would need escaping. 6234
        // centiseconds become [01:02.34].
        lrc += u"[%1:%2.%3]%4\\n"_s.arg(centis / 6000, 2, 10, QLatin1Char('0'))
                   .arg(centis / 100 % 60, 2, 10, QLatin1Char('0'))
                   .arg(centis % 100, 2, 10, QLatin1Char('0'))
                   .arg(lineText(track, i));
    }
    return "{\"syncedLyrics\":\"" + lrc.toUtf8() + "\"}";
}

QByteArray coverPng()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(200, 90, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Sorts its own copy. The index is held to the last element so that a fraction of 1 gives the
// maximum: of 200 values, 0.5 reads index 100 and 1 reads index 199. An empty list gives 0.
double percentile(QList<double> values, double fraction)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, qsizetype(fraction * double(values.size()))));
}

// Owns the server, the player, the pointer and the application process for one run. Q_OBJECT in a
// .cpp file needs the .moc include at the end of the file.
class Soak final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Soak)

public:
    Soak(int seconds, quint32 seed)
        : m_seconds(seconds)
        , m_schedule(seed)
        , m_faults(seed + 1)
        , m_cover(coverPng())
    {
        m_clock.setTimerType(Qt::PreciseTimer);
        m_clock.setInterval(1000);
        connect(&m_clock, &QTimer::timeout, this, &Soak::second);
        m_crossing.setTimerType(Qt::PreciseTimer);
        m_crossing.setInterval(25);
        connect(&m_crossing, &QTimer::timeout, this, &Soak::crossingStep);
        m_server.setHandler(
            [this](const LoopbackHttpServer::Request &request) { return answer(request); });
        connect(&m_app, &Bench::AppProcess::lineShown, this, &Soak::shown);
        connect(&m_app, &Bench::AppProcess::ended, this, &Soak::appEnded);
    }

    // Sets things up in order of dependence: the server listens before the application is given
    // its address, and the player is on the bus before the application looks for it. On false
    // nothing is scheduled, and main must not enter the event loop.
    bool start()
    {
        if (!m_hand.isValid() || !m_server.listen()) {
            std::printf("no X server with XTEST, or no loopback server\n");
            return false;
        }
        // Parks the pointer well below the row that crossingStep uses, so that the application
        // starts without it over the pill.
        m_hand.movePointer(QPoint(640, 600));
        m_hand.sync();
        m_player.setPositionAdvances(true);
        m_player.setPlaybackStatus(u"Playing"_s);
        // The first track and its stretch are set before the launch, so the player appears on the
        // bus already playing something that the log knows.
        playNewTrack();
        if (!m_player.launch()) {
            std::printf("the fake player could not take its bus name\n");
            return false;
        }
        if (!m_app.start(m_server.baseUrl())) {
            std::printf("the application did not start\n");
            return false;
        }
        m_pid = m_app.pid();
        m_started = nowSec();
        // Started last, because the ticks sample the process through m_pid and measure from
        // m_started.
        m_clock.start();
        return true;
    }

    // Returns the exit status: 1 after a crash or when not one delay was timed, which would mean
    // that the run proved nothing. Missed targets are printed but do not change it.
    int report()
    {
        const double minutes = (m_last.at - m_started) / 60;
        std::printf("\n%.1f min: %d tracks, %d seeks, %d player restarts, %d pointer crossings\n",
            minutes, m_track, m_seeks, m_restarts, m_crossings);
        std::printf("lyrics requests: %d prompt, %d slow, %d failed (500), %d dropped, "
                    "%d cut short, %d never answered\n",
            m_prompt, m_slow, m_failed, m_dropped, m_cutShort, m_silent);
        std::printf("crashes: %d (target 0)%s\n", m_crashed ? 1 : 0,
            m_crashed ? qPrintable(u" - "_s + m_crash) : "");
        // Growth since the first sample, not since the launch: 80 MiB rising to 84 MiB is +5.0%.
        // Without a first sample it is reported as 0.
        const double growth
            = m_early.residentMiB > 0 ? 100 * (m_last.residentMiB / m_early.residentMiB - 1) : 0;
        std::printf("resident memory: %.1f MiB at %.0f s, %.1f MiB at %.0f s: %+.1f%% "
                    "(target within 5%%)\n",
            m_early.residentMiB, m_early.at - m_started, m_last.residentMiB, m_last.at - m_started,
            growth);
        const double cpu = 100 * m_last.cpuSec / (m_last.at - m_started);
        // cpuSec is cumulative, so taking off the first sample leaves out the cost of starting up.
        const double steadyCpu = 100 * (m_last.cpuSec - m_early.cpuSec) / (m_last.at - m_early.at);
        std::printf("CPU: %.2f%% of one core over the run, %.2f%% after the first sample "
                    "(target under 1%%)\n",
            cpu, steadyCpu);
        std::printf("line delay while playing: max %.1f ms, 99th percentile %.1f ms, median "
                    "%.1f ms over %lld lines, %d early (target under 100 ms, none early)\n",
            1000 * percentile(m_delays, 1), 1000 * percentile(m_delays, 0.99),
            1000 * percentile(m_delays, 0.5), static_cast<long long>(m_delays.size()),
            m_earlyLines);
        std::printf("first line after a seek, a track change or a lyrics load: longest %.0f ms "
                    "over %lld (the player is read once a second; lyrics may come slowly)\n",
            1000 * percentile(m_arrivals, 1), static_cast<long long>(m_arrivals.size()));
        std::printf("lines of what played before a seek or track change, shown before the "
                    "player was read: %d; wrong lines: %d\n",
            m_stale, m_wrong);
        std::printf("other texts shown %d times: %s\n", m_otherShown,
            qPrintable(QStringList(m_otherTexts.cbegin(), m_otherTexts.cend()).join(u" | "_s)));
        return m_crashed || m_delays.isEmpty() ? 1 : 0;
    }

private:
    // Where the player was, from a moment on, until the next seek, track change or quit.
    struct Stretch {
        // On the same clock as the times passed to shown(), in seconds.
        double start;
        double position;
        int track; // 0 while the player is not running
    };

    void second()
    {
        ++m_elapsed;
        // A run shorter than two minutes takes the first sample halfway: 40 s gives second 20. In
        // longer runs second 60 goes to m_early, because that test comes before the one for whole
        // minutes.
        const int early = std::min(60, m_seconds / 2);
        if (m_elapsed == early)
            sample(m_early, u"first sample"_s);
        else if (m_elapsed % 60 == 0 && m_elapsed < m_seconds)
            sample(m_last, u"minute %1"_s.arg(m_elapsed / 60));
        if (m_elapsed >= m_seconds) {
            sample(m_last, u"end"_s);
            finish();
            return;
        }
        crossThePill();
        // The order of these branches settles ties. Second 60 is also a multiple of 5 and 3 but
        // quits the player; 61 and 62 leave it away; 63 brings it back; second 15 changes the
        // track and does not seek. The `> 60` tests keep second 3 from counting as a return.
        if (m_elapsed % 60 == 0) {
            m_player.quit();
            // Track 0 matches no line, so lyrics shown while the player is away count as stale for
            // unreadSec and as wrong after that.
            m_stretches.append({ nowSec(), 0, 0 });
        } else if (m_elapsed > 60 && m_elapsed % 60 == 3) {
            // Prepared before the launch, so that the returning player already carries the new
            // track.
            playNewTrack();
            (void)m_player.launch();
            ++m_restarts;
        } else if (m_elapsed > 60 && m_elapsed % 60 < 3) {
            // The player is away.
        } else if (m_elapsed % 5 == 0) {
            playNewTrack();
        } else if (m_elapsed % 3 == 0) {
            // Draws 0 to 189999 ms, leaving at least ten seconds of the track to play.
            seek(m_schedule.bounded(0, int(trackLengthMs) - 10000));
        }
    }

    void sample(Usage &into, const QString &label)
    {
        // If the process can no longer be read, `into` keeps its earlier figures, so a report
        // after a crash uses the last successful sample.
        if (const std::optional<Usage> usage = Bench::usageOf(m_pid)) {
            into = *usage;
            std::printf("%s: %.1f MiB resident, %.2f%% CPU so far, %lld lines timed\n",
                qPrintable(label), into.residentMiB, 100 * into.cpuSec / (into.at - m_started),
                static_cast<long long>(m_delays.size()));
            std::fflush(stdout);
        }
    }

    void playNewTrack()
    {
        // The first track is number 1, as 0 stands for no player.
        ++m_track;
        // Earlier tracks' times stay in the map, because shown() looks up whichever track a line
        // names.
        m_times.insert(m_track, lineTimes(m_track));
        FakeSpotifyPlayer::TrackInfo info;
        info.title = u"Soak %1"_s.arg(m_track);
        info.artists = { u"The Long Evening"_s };
        info.album = u"Soak"_s;
        info.lengthMs = trackLengthMs;
        info.artUrl = m_server.baseUrl().toString() + u"/cover/%1.png"_s.arg(m_track);
        info.trackId = u"spotify:track:soak%1"_s.arg(m_track);
        m_player.setTrack(info);
        const int startMs = m_schedule.bounded(0, 20000);
        m_player.setPositionUs(qint64(startMs) * 1000);
        // Logged right after the position is set: any time between the two would turn up as an
        // error in the measured delays.
        m_stretches.append({ nowSec(), startMs / 1000.0, m_track });
    }

    void seek(int positionMs)
    {
        m_player.setPositionUs(qint64(positionMs) * 1000);
        m_stretches.append({ nowSec(), positionMs / 1000.0, m_track });
        ++m_seeks;
    }

    // Across the pill's row and out again, with absolute and relative motion in turn.
    void crossThePill()
    {
        // A crossing is 15 steps of 25 ms, 375 ms in all, so it is over before the next second
        // starts another.
        m_crossStep = 0;
        m_crossing.start();
        ++m_crossings;
    }

    void crossingStep()
    {
        constexpr int steps = 14;
        // Even steps jump to an absolute place and odd ones move on by one stride: 290, 340, 390
        // and so on to 990, or the same way back from 990 to 290.
        const int from = m_leftToRight ? 290 : 990;
        const int stride = m_leftToRight ? 50 : -50;
        if (m_crossStep % 2 == 0)
            m_hand.movePointer(QPoint(from + stride * m_crossStep, 10));
        else
            m_hand.movePointerBy(QPoint(stride, 0));
        m_hand.sync();
        if (++m_crossStep > steps) {
            m_crossing.stop();
            // The next crossing begins where this one ended.
            m_leftToRight = !m_leftToRight;
        }
    }

    LoopbackHttpServer::Response answer(const LoopbackHttpServer::Request &request)
    {
        // Covers are answered at once and draw nothing from m_faults, so the sequence of faults
        // depends on the lyrics requests alone.
        if (request.url().path().startsWith(u"/cover/"_s))
            return { .contentType = "image/png", .body = m_cover };
        const QString title = QUrlQuery(request.url()).queryItemValue(u"track_name"_s);
        // The title "Soak 12" gives track 12, whose lines are generated afresh from that number.
        LoopbackHttpServer::Response response { .body
            = lyricsJson(title.section(u' ', 1).toInt()) };
        // Out of 100 rolls: 40 prompt, 25 slow by 200 to 3000 ms, 10 with status 500, 10 dropped,
        // 7 cut short and 8 never answered.
        const int roll = m_faults.bounded(100);
        if (roll < 40) {
            ++m_prompt;
        } else if (roll < 65) {
            response.delay = std::chrono::milliseconds(m_faults.bounded(200, 3001));
            ++m_slow;
        } else if (roll < 75) {
            response.status = 500;
            response.body = "{}";
            ++m_failed;
        } else if (roll < 85) {
            response.behaviour = LoopbackHttpServer::Behaviour::DropConnection;
            ++m_dropped;
        } else if (roll < 92) {
            response.behaviour = LoopbackHttpServer::Behaviour::TruncateBody;
            ++m_cutShort;
        } else {
            response.behaviour = LoopbackHttpServer::Behaviour::NeverAnswer;
            ++m_silent;
        }
        return response;
    }

    // Judges a line the pill painted at `at` against where the player truly was then.
    void shown(double at, const QString &text)
    {
        static const QRegularExpression pattern(u"^Soak (\\d+) line (\\d+)$"_s);
        const QRegularExpressionMatch match = pattern.match(text);
        // Copied before m_shown is replaced, because whether a line was played into depends on the
        // one before it.
        const std::pair<int, qsizetype> previous = m_shown;
        if (!match.hasMatch()) {
            // A title or other text breaks the sequence, so the lyric line after it cannot count
            // as played into.
            m_shown = { 0, -1 };
            ++m_otherShown;
            m_otherTexts.insert(text);
            return;
        }
        const int track = match.captured(1).toInt();
        const qsizetype index = match.captured(2).toLongLong();
        m_shown = { track, index };

        // Finds the first stretch that starts after `at`; the one before it was in force. With
        // starts at 10, 13 and 18, a line painted at 14 belongs to the stretch from 13. A line
        // older than the log has nothing to be judged by and counts as wrong.
        auto after = std::upper_bound(m_stretches.cbegin(), m_stretches.cend(), at,
            [](double t, const Stretch &stretch) { return t < stretch.start; });
        if (after == m_stretches.cbegin()) {
            ++m_wrong;
            return;
        }
        const Stretch &stretch = *(after - 1);
        const double since = at - stretch.start;
        // value() returns a temporary list, which this const reference keeps alive to the end of
        // the function.
        const QList<double> &times = m_times.value(track);
        if (stretch.track != track || index >= times.size()) {
            since < unreadSec ? ++m_stale : ++m_wrong;
            return;
        }
        const double time = times[index];
        const double next
            = index + 1 < times.size() ? times[index + 1] : std::numeric_limits<double>::max();
        // Extrapolates at normal speed from the last known point, as the player advances by itself
        // between log entries.
        const double position = stretch.position + since;
        // The line's time must have come up during this stretch, and the line before it must have
        // been showing. With a stretch from position 12.0 and a line at 13.2, painting it 1.25 s
        // into the stretch means position 13.25 and a delay of 50 ms. A track's first line has no
        // predecessor and is never timed here.
        if (time > stretch.position && previous == std::pair { track, index - 1 }) {
            // Played into from the line before: the delay the target is about.
            const double delay = position - time;
            // A line up to clockSlackSec early still counts as a delay, slightly negative.
            if (delay >= -clockSlackSec)
                m_delays.append(delay);
            else
                since < unreadSec ? ++m_stale : ++m_earlyLines;
        } else if (time <= position + clockSlackSec && position < next) {
            // Measures from the moment the line could first be right: the start of the stretch if
            // it was already due, else the moment its time came. For a stretch from position 12.0
            // at second 100, a line at 11.5 counts from 100 and a line at 13.2 from 101.2.
            m_arrivals.append(at - (stretch.start + std::max(0.0, time - stretch.position)));
        } else {
            since < unreadSec ? ++m_stale : ++m_wrong;
        }
    }

    // An exit during the run counts as a crash even with status 0, as nothing has asked the
    // application to quit yet.
    void appEnded(int exitCode, QProcess::ExitStatus status)
    {
        m_crashed = true;
        m_crash = status == QProcess::CrashExit
            ? u"the application died after %1 s"_s.arg(nowSec() - m_started, 0, 'f', 0)
            : u"the application exited with status %1 after %2 s"_s.arg(exitCode).arg(
                nowSec() - m_started, 0, 'f', 0);
        sample(m_last, u"last"_s);
        finish();
    }

    void finish()
    {
        // Both timers stop first, so that no further tick changes the figures while the
        // application shuts down.
        m_clock.stop();
        m_crossing.stop();
        // After a death the process is no longer running, and the test stops there, keeping the
        // reason appEnded recorded.
        if (m_app.isRunning() && !m_app.quit()) {
            m_crashed = true;
            m_crash = u"the application did not quit cleanly when asked"_s;
        }
        QCoreApplication::exit(report());
    }

    const int m_seconds;
    QRandomGenerator m_schedule;
    // Separate from m_schedule because the number of lyrics requests depends on timing: drawing
    // faults from the same generator would shift the seeks and start positions between runs with
    // one seed.
    QRandomGenerator m_faults;
    const QByteArray m_cover;
    LoopbackHttpServer m_server;
    FakeSpotifyPlayer m_player;
    X11TestClient m_hand;
    Bench::AppProcess m_app;
    qint64 m_pid = 0;
    QTimer m_clock;
    QTimer m_crossing;
    int m_crossStep = 0;
    bool m_leftToRight = true;

    double m_started = 0;
    int m_elapsed = 0;
    Usage m_early;
    Usage m_last;
    bool m_crashed = false;
    QString m_crash;

    int m_track = 0;
    QHash<int, QList<double>> m_times;
    // Append-only and in order of start time, which the binary search in shown() relies on.
    QList<Stretch> m_stretches;
    // Track and index of the lyric line last painted; { 0, -1 } means none, and equals no real
    // line's predecessor.
    std::pair<int, qsizetype> m_shown { 0, -1 };

    int m_seeks = 0;
    int m_restarts = 0;
    int m_crossings = 0;
    int m_prompt = 0;
    int m_slow = 0;
    int m_failed = 0;
    int m_dropped = 0;
    int m_cutShort = 0;
    int m_silent = 0;

    // In seconds, as are m_arrivals; the report multiplies by 1000.
    QList<double> m_delays;
    QList<double> m_arrivals;
    int m_earlyLines = 0;
    int m_stale = 0;
    int m_wrong = 0;
    int m_otherShown = 0;
    QSet<QString> m_otherTexts;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int seconds = arguments.size() > 1 ? arguments[1].toInt() : 600;
    const quint32 seed = arguments.size() > 2 ? arguments[2].toUInt() : 9;
    // An argument that is not a number converts to 0 and ends here too. Status 2 keeps a wrong
    // call apart from a failed run, which gives 1.
    if (seconds < 10) {
        std::printf("usage: bench_Soak [seconds, at least 10] [seed]\n");
        return 2;
    }
    Soak soak(seconds, seed);
    if (!soak.start())
        return 1;
    return QCoreApplication::exec();
}

#include "bench_Soak.moc"
