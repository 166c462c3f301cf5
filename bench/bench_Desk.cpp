// What the pill costs a user's desktop: the application in a process of its own (bench_SoakApp)
// on a desk of its own (Xvfb 1440x900, xcompmgr, a private session bus, the fake player, the
// lyrics from a loopback server), in three phases: a line every second, one steady line while
// playing, and paused with the pointer away. For each it reports the CPU of the application, the
// X server and the compositor, and the frames painted per line change. With --peer it runs the
// peer overlay's script after them and prints both side by side.
#include "BenchSupport.h"
#include "support/FakeSpotifyPlayer.h"
#include "support/LongText.h"
#include "support/LoopbackHttpServer.h"
#include "support/X11TestClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <cstdio>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using Bench::nowSec;

namespace {

// The peer's fixture: 'Harbour Lights' by Mara Vell, 200 lines, line k due at k seconds.
constexpr int fixtureLines = 200;
// lyricsJson chooses the lyric by title, so the title the player announces has to be the one
// compared there.
const QString fixtureTitle = u"Harbour Lights"_s;
const QString fixtureArtist = u"Mara Vell"_s;
// The steady phase's track: its second line is an hour away.
const QString steadyTitle = u"Slack Water"_s;
// The phase waits for exactly this text to be shown before it is measured.
const QString steadyLine = u"The tide stands still a while"_s;
// The long phases' tracks: one whose line is long, and one whose name is.
const QString longLineTitle = u"Long Tide"_s;
const QString longTitleLine = u"Sung under a very long name"_s;

// Makes both the lyric the server sends and the text measurePhases waits for, so the two agree as
// long as both use the same length.
QString harbourText(int length)
{
    return ::longText(length, u"over the harbour the lights ");
}

// setUp recognises the fixture by a regular expression with this wording, so the two have to
// change together.
QString fixtureLine(int k)
{
    return u"Line number %1 of the harbour song"_s.arg(k);
}

// Rounds to whole centiseconds before splitting, so that a carry reaches the seconds and minutes:
// 59.999 becomes 6000 and prints as [01:00.00], where rounding the last part alone could give 100
// hundredths.
QString lrcTime(double seconds)
{
    const int centis = qRound(seconds * 100);
    return u"[%1:%2.%3]"_s.arg(centis / 6000, 2, 10, QLatin1Char('0'))
        .arg(centis / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(centis % 100, 2, 10, QLatin1Char('0'));
}

// Picks the lyric for a title; one that matches no known title gets longTitleLine, which is how
// the very long title is answered. The text goes into the JSON unescaped, so a line with a quote
// or a raw line break would spoil the body. The line ends are written as a backslash and an n for
// the JSON parser to decode.
QByteArray lyricsJson(const QString &title, int longChars)
{
    QString lrc;
    if (title == fixtureTitle) {
        for (int k = 0; k < fixtureLines; ++k)
            lrc += lrcTime(k) + fixtureLine(k) + u"\\n"_s;
    } else {
        // One line that stays an hour.
        const QString line = title == steadyTitle ? steadyLine
            : title == longLineTitle              ? harbourText(longChars)
                                                  : longTitleLine;
        // Players start these tracks at 1 s, already past 0.5 s, so the line is due at once. The
        // next one comes at 3599 s, far beyond a phase of ordinary length.
        lrc = lrcTime(0.5) + line + u"\\n"_s + lrcTime(3599) + u"The tide turns\\n"_s;
    }
    return "{\"syncedLyrics\":\"" + lrc.toUtf8() + "\"}";
}

// The bounds are kept by parse, not here: at least 5 s measured, at least 1 s to settle, and a
// long text of 0 or more characters, where 0 leaves out the long phases.
struct Options {
    int seconds = 30;
    int settleSeconds = 4;
    int longChars = 100000;
    bool peer = false;
    QString peerScript;
};

// Percent of one core: the application (for the peer: its GUI, its daemon and the helpers the
// daemon started), the X server and the compositor.
struct Cpu {
    double app = 0;
    double xServer = 0;
    double compositor = 0;
    [[nodiscard]] double total() const { return app + xServer + compositor; }
};

// One phase's figures.
struct Row {
    QString name;
    Cpu cpu;
    // The difference between the counts at the two ends of the phase, not the total since the
    // application started.
    Bench::AppProcess::Paints paints;
    int lineChanges = 0;
    // Measured time between the two CPU samples, which can be a little longer than the seconds
    // asked for.
    double seconds = 0;
    // The long phases': the longest the application took to answer, from the change on, and
    // what its resident memory grew by.
    std::optional<double> stallSec;
    double residentAddedMiB = 0;
};

// A process of the desk, ended with the bench.
class DeskProcess
{
public:
    DeskProcess() = default;
    ~DeskProcess() { stop(); }
    Q_DISABLE_COPY_MOVE(DeskProcess)

    bool start(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // Only standard output is kept, because firstLine reads the display number and the bus
        // address from it.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, arguments);
        return m_process.waitForStarted(10000);
    }
    // The first line it writes on its standard output.
    QByteArray firstLine(std::chrono::milliseconds patience)
    {
        // Also stops waiting when the process ends, so a program that fails at once does not use
        // up the patience. With no output the result is empty, which setUp takes as a failure.
        Bench::waitFor([this] { return m_process.canReadLine() || !running(); }, patience);
        return m_process.readLine().trimmed();
    }
    [[nodiscard]] qint64 pid() const { return m_process.processId(); }
    [[nodiscard]] bool running() const { return m_process.state() == QProcess::Running; }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Asks politely first, which lets a server remove its socket and lock files; the kill
        // comes only after 5 s without an exit.
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

// Owns the private desk and takes it through its phases. main calls setUp, measurePhases and
// tearDown in that order, and tearDown runs even when one of the first two failed. runPeer needs
// the desk gone, and report comes last because it reads the rows and peer figures the others left
// in the members. The application's signals update m_shown and m_lineChanges while the phases wait
// in the event loop.
class Desk final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Desk)

public:
    explicit Desk(Options options)
        : m_options(std::move(options))
    {
        // The answer is made per request from the title asked for, so a change of track needs no
        // change to the server.
        m_server.setHandler([this](const LoopbackHttpServer::Request &request) {
            const QString title = QUrlQuery(request.url()).queryItemValue(u"track_name"_s);
            return LoopbackHttpServer::Response { .body = lyricsJson(title, m_options.longChars) };
        });
        // Idle until measureLong starts it. A tick that finds a question still open sends nothing,
        // so a frozen application does not collect a queue of them.
        m_pinger.setInterval(100);
        connect(&m_pinger, &QTimer::timeout, &m_app, &Bench::AppProcess::ping);
        connect(
            &m_app, &Bench::AppProcess::lineShown, this,
            [this](double, const QString &text) {
                // The waits need the latest text and the phases the count, so the time of the
                // paint is dropped.
                m_shown = text;
                ++m_lineChanges;
            });
        connect(&m_app, &Bench::AppProcess::ended, this, [](int code, QProcess::ExitStatus) {
            std::printf("the application ended (%d)\n", code);
        });
    }

    // Xvfb, a session bus, xcompmgr, the player, the lyrics server and the application.
    bool setUp()
    {
        if (!m_home.isValid() || !m_server.listen())
            return fail("no temporary folder or no loopback server");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Keeps the desk's programs from finding the user's own Wayland session.
        environment.remove(u"WAYLAND_DISPLAY"_s);
        // With -displayfd 1 the server picks a free display number itself and writes it to
        // standard output when it is ready. With -noreset it does not start afresh when its last
        // client leaves.
        if (!m_xServer.start(u"Xvfb"_s,
                { u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1440x900x24"_s, u"-nolisten"_s,
                    u"tcp"_s, u"-noreset"_s, u"+extension"_s, u"XTEST"_s, u"+extension"_s,
                    u"XInputExtension"_s },
                environment))
            return fail("Xvfb did not start");
        const QByteArray display = m_xServer.firstLine(std::chrono::seconds(10));
        if (display.isEmpty())
            return fail("Xvfb gave no display");
        // Without a fork the bus stays a direct child, so stop reaches the daemon itself. The
        // address is printed on descriptor 1, where firstLine reads it.
        if (!m_bus.start(u"dbus-daemon"_s,
                { u"--session"_s, u"--nofork"_s, u"--print-address=1"_s }, environment))
            return fail("dbus-daemon did not start");
        const QByteArray bus = m_bus.firstLine(std::chrono::seconds(10));
        if (bus.isEmpty())
            return fail("dbus-daemon gave no address");
        // This process's own clients (the player's bus connection, the pointer) use them too.
        qputenv("DISPLAY", ":" + display);
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        environment.insert(u"DISPLAY"_s, u":"_s + QString::fromLatin1(display));
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, QString::fromLatin1(bus));
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        // Home, configuration and runtime folder lie in the temporary folder, so the application
        // starts without the user's settings.
        environment.insert(u"HOME"_s, m_home.filePath(u"home"_s));
        environment.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"home/.config"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, m_home.filePath(u"run"_s));
        QDir(m_home.path()).mkpath(u"home/.config"_s);
        QDir(m_home.path()).mkpath(u"run"_s);
        // The XDG rules want a runtime folder that its owner alone can enter, hence mode 0700.
        QFile::setPermissions(m_home.filePath(u"run"_s),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // Has to come after DISPLAY is set above, since this client is meant for the new server
        // and not the user's.
        m_hand = std::make_unique<X11TestClient>();
        if (!m_hand->isValid())
            return fail("no connection to the desk's X server");
        // Away from the pill's zone for the whole run.
        m_hand->movePointer(QPoint(40, 860));
        m_hand->sync();
        if (!m_compositor.start(u"xcompmgr"_s, {}, environment))
            return fail("xcompmgr did not start");
        // A started process has not necessarily claimed the selection yet. Waiting for it means
        // the application finds compositing in place from its first window on.
        if (!Bench::waitFor([this] { return m_hand->compositorSelectionOwned(); },
                std::chrono::milliseconds(10000)))
            return fail("xcompmgr never became the compositing manager");

        // The player has its track and its bus name before the application starts, so the first
        // lyric does not depend on a later track change.
        m_player = std::make_unique<FakeSpotifyPlayer>();
        m_player->setPositionAdvances(true);
        // The lines run to 199 s of this 216 s track. With the default 4 s + 30 s the first phase
        // is over long before they end.
        play(fixtureTitle, 215999, 1.0);
        if (!m_player->launch())
            return fail("the fake player could not take its bus name");
        if (!m_app.start(m_server.baseUrl(), environment))
            return fail("the application did not start");
        static const QRegularExpression fixture(u"^Line number \\d+ of the harbour song$"_s);
        // One fixture line on show proves the whole chain at once: player, bus, lyrics server,
        // window and the application's output.
        if (!Bench::waitFor([this] { return fixture.match(m_shown).hasMatch(); },
                std::chrono::milliseconds(30000)))
            return fail("the pill never showed a line of the fixture");
        return true;
    }

    // The order is fixed: pausing builds on the steady track before it, and report reads the first
    // three rows by position.
    bool measurePhases()
    {
        m_rows.append(measure(u"a line every second"_s));
        // A line is due every second, so 30 s should bring about 30 changes, and fewer than 15
        // fail the run. Otherwise the CPU figure would describe a pill that was mostly idle.
        if (m_rows.last().lineChanges < m_rows.last().seconds / 2)
            return fail("the lines did not follow the player");

        // The wait that follows keeps the loading of the new track out of the measured span.
        play(steadyTitle, 3600000, 1.0);
        if (!Bench::waitFor(
                [this] { return m_shown == steadyLine; }, std::chrono::milliseconds(15000)))
            return fail("the steady line never showed");
        m_rows.append(measure(u"one steady line, playing"_s));

        // Track and pointer stay as they were, so the playback state is the one thing that differs
        // from the phase before.
        m_player->setPlaybackStatus(u"Paused"_s);
        m_rows.append(measure(u"paused, pointer away"_s));
        if (m_options.longChars <= 0)
            return m_app.isRunning();

        const QString longLine = harbourText(m_options.longChars);
        // The first case pairs a short title with a long line, the second a long title with a
        // short line, so a stall or a growth in memory can be put down to one of them.
        if (!measureLong(
                u"a %1-character line"_s.arg(m_options.longChars),
                [this] { play(longLineTitle, 3600000, 1.0); }, longLine)
            || !measureLong(
                u"a %1-character title"_s.arg(m_options.longChars),
                [this] { play(harbourText(m_options.longChars), 3600000, 1.0); }, longTitleLine))
            return false;
        return m_app.isRunning();
    }

    // The application and the desk go before the peer builds its own.
    bool tearDown()
    {
        // The application quits while its bus, player and X server still exist, so a lost
        // connection cannot spoil its exit status. The player and the pointer client then go
        // before the servers they are connected to.
        const bool quit = m_app.quit();
        m_player.reset();
        m_hand.reset();
        m_compositor.stop();
        m_bus.stop();
        m_xServer.stop();
        return quit || fail("the application did not quit cleanly");
    }

    bool runPeer()
    {
        QProcess peer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"MEASURE_S"_s, QString::number(m_options.seconds));
        environment.insert(u"OUT"_s, m_home.filePath(u"peer.png"_s));
        // setUp put the addresses of the private desk into this process's environment. That desk
        // is gone by now, so the script must not inherit them.
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
        peer.setProcessEnvironment(environment);
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        std::printf("running the peer: %s\n", qPrintable(m_options.peerScript));
        // The script can run for minutes; without the flush a redirected output would show nothing
        // until later.
        std::fflush(stdout);
        peer.start(u"bash"_s, { m_options.peerScript, QString::number(freeDisplay()) });
        // Its first run installs the peer's package.
        if (!peer.waitForStarted(10000)
            || !Bench::waitFor([&peer] { return peer.state() == QProcess::NotRunning; },
                std::chrono::seconds(m_options.seconds + 900))) {
            peer.kill();
            peer.waitForFinished(5000);
            return fail("the peer's script did not finish");
        }
        const QString output = QString::fromUtf8(peer.readAllStandardOutput());
        std::printf("%s", qPrintable(output));
        // Gives nullopt when the pattern is not found, which keeps a missing figure apart from a
        // measured 0.
        const auto number = [&output](const QString &pattern) -> std::optional<double> {
            const QRegularExpressionMatch match = QRegularExpression(pattern).match(output);
            if (!match.hasMatch())
                return std::nullopt;
            return match.captured(1).toDouble();
        };
        const auto gui = number(u"cpu_gui=([0-9.]+)%"_s);
        const auto daemon = number(u"cpu_daemon=([0-9.]+)%"_s);
        const auto helpers = number(u"helpers .*cpu_total=([0-9.]+)%"_s);
        const auto xServer = number(u"X server ([0-9.]+)%"_s);
        const auto compositor = number(u"compositor ([0-9.]+)%"_s);
        // The optionals are tested for presence, not value, so 0.0 % is accepted as a figure.
        if (peer.exitCode() != 0 || !gui || !daemon || !helpers || !xServer || !compositor)
            return fail("the peer's script gave no figures");
        // The peer's parts are added up to stand against one application: 1.2 + 0.3 + 0.5 count as
        // 2.0.
        m_peer = Cpu { *gui + *daemon + *helpers, *xServer, *compositor };
        return true;
    }

    void report() const
    {
        std::printf("\n%d s a phase after %d s to settle; CPU in %% of one core from /proc; "
                    "frames are paints of the pill's view\n",
            m_options.seconds, m_options.settleSeconds);
        std::printf("%-26s | %-38s | %-17s | %-14s | %-15s", "phase",
            "Quillhaven: app + X server + compositor", "frames/line change", "glyph frames/s",
            "device px/frame");
        if (m_peer)
            std::printf(" | %-36s", "peer: app + X server + compositor");
        std::printf("\n");
        for (const Row &row : m_rows) {
            // Frames of the glyph alone are left out, so its animation does not raise the cost of
            // a line: 70 frames with 10 of the glyph over 30 changes give 2.0.
            const qint64 full = row.paints.frames - row.paints.glyphFrames;
            // The steady and paused phases may have no line change at all; they print the plain
            // frame count instead of dividing by zero.
            const QString perLine = row.lineChanges > 0
                ? QString::number(double(full) / row.lineChanges, 'f', 1)
                : u"- (%1 frames)"_s.arg(full);
            std::printf("%-26s | %-38s | %-17s | %-14.1f | %-15.0f", qPrintable(row.name),
                qPrintable(costText(row.cpu)), qPrintable(perLine),
                double(row.paints.glyphFrames) / row.seconds,
                row.paints.frames > 0 ? double(row.paints.pixels) / double(row.paints.frames)
                                      : 0.0);
            // The peer gives one set of figures, to be compared with the phase of a line every
            // second, so it is printed beside the first row alone.
            if (m_peer && &row == &m_rows.first())
                std::printf(" | %s", qPrintable(costText(*m_peer)));
            std::printf("\n");
        }
        if (m_rows.size() > 3) {
            std::printf("\n%-30s | %-38s | %-13s | %s\n", "long phase",
                "Quillhaven: app + X server + compositor", "longest stall",
                "resident memory added");
            for (const Row &row : m_rows) {
                // measureLong is the one place that sets stallSec, so its presence marks the long
                // phases here and among the targets.
                if (row.stallSec) {
                    std::printf("%-30s | %-38s | %-13s | %.1f MiB\n", qPrintable(row.name),
                        qPrintable(costText(row.cpu)),
                        qPrintable(u"%1 s"_s.arg(*row.stallSec, 0, 'f', 2)), row.residentAddedMiB);
                }
            }
        }
        // The targets read rows 0 to 2 by index, so a run that stopped earlier ends with its
        // table.
        if (m_rows.size() < 3)
            return;
        std::printf("\ntargets:\n");
        if (m_peer) {
            // With a peer total of 7 %, 3 % meets the target and 3.5 % does not, as the comparison
            // is strict.
            std::printf("  a line every second: under half the peer's total, %.2f %% < %.2f %%: "
                        "%s\n",
                m_rows[0].cpu.total(), m_peer->total() / 2,
                m_rows[0].cpu.total() < m_peer->total() / 2 ? "met" : "NOT met");
        } else {
            std::printf("  a line every second: under half the peer's total (run with --peer)\n");
        }
        std::printf("  one steady line, playing: app <= 0.3 %%: %s\n",
            m_rows[1].cpu.app <= 0.3 ? "met" : "NOT met");
        std::printf("  paused, pointer away: app <= 0.05 %%: %s\n",
            m_rows[2].cpu.app <= 0.05 ? "met" : "NOT met");
        for (const Row &row : m_rows) {
            if (row.stallSec) {
                std::printf("  %s: freezes nothing (no answer later than 0.1 s) and adds "
                            "under 40 MiB: %s\n",
                    qPrintable(row.name),
                    *row.stallSec < 0.1 && row.residentAddedMiB < 40 ? "met" : "NOT met");
            }
        }
    }

private:
    // Track and position are in place before the status becomes Playing. Setting the status each
    // time also ends the pause that precedes the first long phase.
    void play(const QString &title, qint64 lengthMs, double positionSec)
    {
        FakeSpotifyPlayer::TrackInfo info;
        info.title = title;
        info.artists = { fixtureArtist };
        info.album = u"Tidewater"_s;
        info.lengthMs = lengthMs;
        // The id follows from the title, so different titles get different ids and count as
        // different tracks: "Slack Water" ends in SlackWater.
        info.trackId = u"spotify:track:"_s + QString(title).remove(u' ');
        m_player->setTrack(info);
        m_player->setPositionUs(qint64(positionSec * 1e6));
        m_player->setPlaybackStatus(u"Playing"_s);
    }

    // From the change on, the application is asked every 100 ms how many frames it painted, so
    // that the longest wait for its answer shows how long it froze.
    bool measureLong(const QString &name, const std::function<void()> &change, const QString &line)
    {
        // Sampled before the change, so the growth includes loading and laying out the long text.
        const std::optional<Bench::ProcessUsage> before = Bench::usageOf(m_app.pid());
        (void)m_app.takeLongestWaitSec();
        // Started before the change, so that a freeze caused by the change itself falls within a
        // question already being timed or about to be.
        m_pinger.start();
        change();
        // The text must match in full; a shortened line would run into the time limit. The exit
        // test ends the wait early when the application is gone.
        if (!Bench::waitFor([&] { return m_shown == line || !m_app.isRunning(); },
                std::chrono::milliseconds(180000))
            || !m_app.isRunning())
            return fail("the long phase's line never showed");
        Row row = measure(name);
        m_pinger.stop();
        // Covers everything since the reset above: the change, the settling time and the measured
        // span.
        row.stallSec = m_app.takeLongestWaitSec();
        const std::optional<Bench::ProcessUsage> after = Bench::usageOf(m_app.pid());
        if (!before || !after)
            return fail("the application went away");
        row.residentAddedMiB = after->residentMiB - before->residentMiB;
        m_rows.append(row);
        return true;
    }

    // Lets the desk settle, then takes each count twice and keeps the differences. The paint
    // questions lie outside the two CPU samples, so answering them is not charged to the phase; in
    // the long phases the regular pings still are.
    Row measure(const QString &name)
    {
        Bench::runFor(std::chrono::seconds(m_options.settleSeconds));
        Row row;
        row.name = name;
        const std::optional<Bench::AppProcess::Paints> paintsBefore = m_app.paints();
        const int linesBefore = m_lineChanges;
        const auto app = Bench::usageOf(m_app.pid());
        const auto xServer = Bench::usageOf(m_xServer.pid());
        const auto compositor = Bench::usageOf(m_compositor.pid());
        Bench::runFor(std::chrono::seconds(m_options.seconds));
        const auto appAfter = Bench::usageOf(m_app.pid());
        const auto xServerAfter = Bench::usageOf(m_xServer.pid());
        const auto compositorAfter = Bench::usageOf(m_compositor.pid());
        const std::optional<Bench::AppProcess::Paints> paintsAfter = m_app.paints();
        if (!app || !xServer || !compositor || !appAfter || !xServerAfter || !compositorAfter
            || !paintsBefore || !paintsAfter) {
            fail("a process of the desk went away");
            return row;
        }
        // Dividing by the measured time and not the nominal one keeps a late wake-up from
        // distorting the rates.
        row.seconds = appAfter->at - app->at;
        row.cpu = { Bench::cpuPercent(*app, *appAfter), Bench::cpuPercent(*xServer, *xServerAfter),
            Bench::cpuPercent(*compositor, *compositorAfter) };
        row.paints = { paintsAfter->frames - paintsBefore->frames,
            paintsAfter->glyphFrames - paintsBefore->glyphFrames,
            paintsAfter->pixels - paintsBefore->pixels };
        row.lineChanges = m_lineChanges - linesBefore;
        std::printf("%s: %s, %lld frames (%lld of the glyph alone), %d line changes\n",
            qPrintable(name), qPrintable(costText(row.cpu)),
            static_cast<long long>(row.paints.frames),
            static_cast<long long>(row.paints.glyphFrames), row.lineChanges);
        std::fflush(stdout);
        return row;
    }

    // The last percent sign has no digit after it, so arg leaves it as text: 1.00 + 0.50 + 0.25 =
    // 1.75 %.
    static QString costText(const Cpu &cpu)
    {
        return u"%1 + %2 + %3 = %4 %"_s.arg(cpu.app, 0, 'f', 2)
            .arg(cpu.xServer, 0, 'f', 2)
            .arg(cpu.compositor, 0, 'f', 2)
            .arg(cpu.total(), 0, 'f', 2);
    }

    static int freeDisplay()
    {
        // A socket or a lock file alone is enough to count a number as taken. If 95 has either and
        // 96 has neither, the result is 96.
        int number = 95;
        while (QFileInfo::exists(u"/tmp/.X11-unix/X%1"_s.arg(number))
            || QFileInfo::exists(u"/tmp/.X%1-lock"_s.arg(number)))
            ++number;
        return number;
    }

    // Returns false so that a caller can report and give up in one statement. The flush puts the
    // reason out at once, in order with the lines before it.
    static bool fail(const char *what)
    {
        std::printf("%s\n", what);
        std::fflush(stdout);
        return false;
    }

    const Options m_options;
    // Members are destroyed in reverse order, so this folder outlives the application and the desk
    // processes that use it.
    QTemporaryDir m_home;
    DeskProcess m_xServer;
    DeskProcess m_bus;
    DeskProcess m_compositor;
    LoopbackHttpServer m_server;
    std::unique_ptr<X11TestClient> m_hand;
    std::unique_ptr<FakeSpotifyPlayer> m_player;
    Bench::AppProcess m_app;
    // Not cleared between phases, so each wait needs a text different from the one last shown, or
    // it would end at once.
    QString m_shown;
    int m_lineChanges = 0;
    QTimer m_pinger;
    QList<Row> m_rows;
    // Stays empty unless runPeer read all its figures; report then leaves out the peer's column.
    std::optional<Cpu> m_peer;
};

std::optional<Options> parse(const QStringList &arguments)
{
    Options options;
    options.peerScript
        = qEnvironmentVariable("QUILLHAVEN_PEER_SCRIPT", QStringLiteral(PEER_SCRIPT));
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Past the end this is an empty string, which converts to 0, so --seconds or --settle
        // without a value falls through to the usage text.
        const QString next = arguments.value(i + 1);
        if (argument == u"--peer"_s) {
            options.peer = true;
        } else if (argument.startsWith(u"--peer="_s)) {
            options.peer = true;
            // Drops the 7 characters of "--peer=" and keeps the path.
            options.peerScript = argument.mid(7);
        } else if (argument == u"--seconds"_s && next.toInt() >= 5) {
            options.seconds = next.toInt();
            // The value has been used, so the loop must not read it as an option of its own.
            ++i;
        } else if (argument == u"--long"_s && next.toInt() >= 0 && !next.isEmpty()) {
            // Zero is a proper value here, and an absent one converts to 0 as well, hence the
            // extra test for an empty string.
            options.longChars = next.toInt();
            ++i;
        } else if (argument == u"--settle"_s && next.toInt() >= 1) {
            options.settleSeconds = next.toInt();
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<Options> options = parse(QCoreApplication::arguments());
    if (!options) {
        std::printf("usage: bench_Desk [--seconds N (at least 5, default 30)] [--settle N "
                    "(default 4)] [--long N (characters, default 100000; 0: no long phases)] "
                    "[--peer[=SCRIPT]]\n");
        return 2;
    }
    // Checked before the desk is built, so a wrong path shows at once and not after all the
    // phases.
    if (options->peer && !QFileInfo(options->peerScript).isFile()) {
        std::printf("no peer script at %s\n", qPrintable(options->peerScript));
        return 2;
    }
    Desk desk(*options);
    bool ok = desk.setUp() && desk.measurePhases();
    // tearDown stands on the left of the &&, so it runs even when ok is already false.
    ok = desk.tearDown() && ok;
    if (ok && options->peer)
        ok = desk.runPeer();
    // Also runs after a failure and prints the rows gathered until then; the exit status still
    // tells of the failure.
    desk.report();
    return ok ? 0 : 1;
}

#include "bench_Desk.moc"
