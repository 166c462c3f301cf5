/*
 * Samples CPU time and resident memory from /proc, waits by running nested event loops, and drives
 * the application as a child process over its standard streams. A question written to the child's
 * input comes back as a line of output, which readLines parses into members that the waiting
 * callers watch. Since the waits run the event loop, timers and signals are still delivered while
 * a caller is held in one.
 */
#include "BenchSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Bench {

double nowSec()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double processCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

std::optional<ProcessUsage> usageOf(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A command name may itself contain spaces or parentheses, so the last ')' is the reliable
    // place to begin splitting.
    const QByteArray statText = stat.readAll();
    // The fields after the command's closing parenthesis, from the state (the third) on.
    const QList<QByteArray> fields = statText.mid(statText.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    ProcessUsage usage;
    usage.at = nowSec();
    // Index 0 is the third field, so 11 and 12 are user and system time in clock ticks. At 100
    // ticks a second, 250 + 50 ticks make 3 s.
    usage.cpuSec
        = double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    // The figure is in kB, so 204800 becomes 200 MiB. Without such a line residentMiB stays 0.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            usage.residentMiB = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return usage;
}

double cpuPercent(const ProcessUsage &from, const ProcessUsage &to)
{
    // 1.5 CPU seconds over 30 s give 5; several busy threads can pass 100. Samples with no time
    // between them give 0 instead of a division by zero.
    return to.at > from.at ? 100 * (to.cpuSec - from.cpuSec) / (to.at - from.at) : 0;
}

void runFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds patience)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that came true during the last 2 ms step
    // still counts.
    while (!condition()) {
        if (timer.elapsed() > patience.count())
            return false;
        runFor(std::chrono::milliseconds(2));
    }
    return true;
}

AppProcess::AppProcess(QObject *parent)
    : QObject(parent)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &AppProcess::readLines);
    connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        if (!m_quitting)
            Q_EMIT ended(code, status);
    });
}

AppProcess::~AppProcess()
{
    if (isRunning()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool AppProcess::start(const QUrl &lyricsBase, const QProcessEnvironment &environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.start(QStringLiteral(BENCH_APP_PATH), { lyricsBase.toString() });
    if (!m_process.waitForStarted(10000))
        return false;
    m_pid = m_process.processId();
    return true;
}

std::optional<AppProcess::Paints> AppProcess::paints(std::chrono::milliseconds patience)
{
    // An earlier question's answer would count the paints of an earlier moment.
    waitFor([this] { return !m_asked || !isRunning(); }, patience);
    // Dropping the stored answer makes the second wait last until a newer one arrives; without one
    // the caller gets nullopt.
    m_paints.reset();
    ping();
    waitFor([this] { return m_paints.has_value() || !isRunning(); }, patience);
    return m_paints;
}

void AppProcess::ping()
{
    // With a single open question, a stall that spans many calls is measured from the first of
    // them.
    if (m_asked)
        return;
    m_asked = true;
    m_askedAt = nowSec();
    m_process.write("paints\n");
}

double AppProcess::takeLongestWaitSec()
{
    const double longest = std::max(m_longestWait, m_asked ? nowSec() - m_askedAt : 0.0);
    m_longestWait = 0;
    return longest;
}

bool AppProcess::quit(std::chrono::milliseconds patience)
{
    if (!isRunning())
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    // Set before the input is closed, so that the finished handler does not report this exit
    // through ended.
    m_quitting = true;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(int(patience.count()))) {
        m_process.kill();
        m_process.waitForFinished(5000);
        return false;
    }
    readLines();
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void AppProcess::readLines()
{
    while (m_process.canReadLine()) {
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        const QStringList words = line.split(u' ');
        if (words.size() == 4 && words[0] == u"paints"_s) {
            m_paints
                = Paints { words[1].toLongLong(), words[2].toLongLong(), words[3].toLongLong() };
            if (m_asked)
                m_longestWait = std::max(m_longestWait, nowSec() - m_askedAt);
            m_asked = false;
            continue;
        }
        // "2500000 Hello" gives 2.5 s and "Hello". Without a space, left(-1) keeps the whole line
        // as the number and the text is empty.
        const qsizetype space = line.indexOf(u' ');
        Q_EMIT lineShown(
            line.left(space).toLongLong() / 1e6, space < 0 ? QString() : line.mid(space + 1));
    }
}

} // namespace Bench
