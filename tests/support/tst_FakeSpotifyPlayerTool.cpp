/*
 * Runs the fake player as a child process and checks it from both ends: command lines go in
 * through its standard input, and SpotifyBridge reads the result over the session bus. Each test
 * begins with start(), which returns after the "ready" line, then uses send(), which waits for the
 * single answer before the next step. The process and the captured log lines are shared members,
 * so init() and cleanup() reset them around every test.
 */
#include "nowplaying/NowPlaying.h"
#include "platform/SystemLog.h"
#include "support/FakeSpotifyPlayer.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// The fake player as a process, driven the way end-to-end tests and benchmarks drive it.
class tst_FakeSpotifyPlayerTool final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_log.clear();
        Platform::setSystemLogSink([this](const QString &line) { m_log.append(line); });
    }

    void cleanup()
    {
        // Tests that never send exit leave the process running; it must be gone before the next
        // start() reuses the same QProcess.
        if (m_tool.state() != QProcess::NotRunning) {
            m_tool.kill();
            m_tool.waitForFinished();
        }
        Platform::setSystemLogSink({});
    }

    void drivenLineByLine()
    {
        start();
        QVERIFY(SpotifyBridge::isRunning());

        QCOMPARE(send(u"track\ttitle=Song Two\tartist=Band\tartist=Guest\talbum=The LP\t"
                      u"length=215000\tart=https://open.spotify.com/image/ab67"_s),
            u"ok"_s);
        // The position grows by default, so it is frozen before play; otherwise 12.5 would not
        // compare exactly.
        QCOMPARE(send(u"advance off"_s), u"ok"_s);
        QCOMPARE(send(u"seek 12.5"_s), u"ok"_s);
        QCOMPARE(send(u"play"_s), u"ok"_s);
        // The snapshot keeps the first of the two artists and moves the cover link to another
        // host.
        const SpotifyBridge::Snapshot expected { Track { u"Song Two"_s, u"Band"_s, u"The LP"_s,
                                                     215000, u"https://i.scdn.co/image/ab67"_s },
            true, 12.5 };
        QCOMPARE(SpotifyBridge::snapshot(), std::optional(expected));

        SpotifyBridge::playPause();
        // One PlayPause call turned Playing into Paused, and the one property read is the snapshot
        // above. Another snapshot before this line would change the last number.
        QCOMPARE(send(u"state"_s), u"ok Paused 12.5 1 1"_s);

        QCOMPARE(send(u"quit"_s), u"ok"_s);
        QVERIFY(!SpotifyBridge::isRunning());
        QCOMPARE(send(u"launch"_s), u"ok"_s);
        QVERIFY(SpotifyBridge::isRunning());

        QCOMPARE(send(u"no-track"_s), u"ok"_s);
        QCOMPARE(SpotifyBridge::snapshot(), std::nullopt);
        QCOMPARE(m_log, QStringList());

        QCOMPARE(send(u"fail"_s), u"ok"_s);
        QCOMPARE(SpotifyBridge::snapshot(), std::nullopt);
        // An empty track gives no snapshot and logs nothing, while an error answer gives none and
        // logs one line.
        QCOMPARE(m_log.size(), 1);

        QVERIFY(send(u"rewind"_s).startsWith(u"error "_s));
        QVERIFY(send(u"track\tcolour=red"_s).startsWith(u"error "_s));

        QCOMPARE(send(u"exit"_s), u"ok"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_tool.state(), QProcess::NotRunning, 10000);
        QCOMPARE(m_tool.exitCode(), 0);
    }

    void positionAdvancesWhilePlaying()
    {
        start();
        QCOMPARE(send(u"track\ttitle=Song"_s), u"ok"_s);
        QCOMPARE(send(u"play"_s), u"ok"_s);
        const double first = SpotifyBridge::snapshot()->positionSec;
        QTRY_VERIFY_WITH_TIMEOUT(SpotifyBridge::snapshot()->positionSec > first, 10000);
    }

    void startsWithoutItsBusNameWhenAsked()
    {
        start({ u"--not-running"_s });
        QVERIFY(!SpotifyBridge::isRunning());
        QCOMPARE(send(u"launch"_s), u"ok"_s);
        QVERIFY(SpotifyBridge::isRunning());
    }

    void endOfInputEndsTheProcess()
    {
        start();
        m_tool.closeWriteChannel();
        QTRY_COMPARE_WITH_TIMEOUT(m_tool.state(), QProcess::NotRunning, 10000);
        // Here no command gives up the name, so its disappearance is polled for.
        QTRY_VERIFY_WITH_TIMEOUT(!SpotifyBridge::isRunning(), 10000);
    }

private:
    void start(const QStringList &args = {})
    {
        m_tool.start(QStringLiteral(FAKE_SPOTIFY_PLAYER_PATH), args);
        QCOMPARE(readLine(), u"ready"_s);
        FakeSpotifyPlayer::catchUpOnNameChanges();
    }

    QString send(const QString &line)
    {
        m_tool.write(line.toUtf8() + '\n');
        const QString answer = readLine();
        if (line == u"launch"_s || line == u"quit"_s)
            FakeSpotifyPlayer::catchUpOnNameChanges();
        return answer;
    }

    QString readLine()
    {
        QString line;
        // The macro returns without a value on failure, which only the void lambda allows; after a
        // timeout the line stays empty and the caller's comparison fails.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(m_tool.canReadLine(), 10000); }();
        if (m_tool.canReadLine())
            line = QString::fromUtf8(m_tool.readLine()).trimmed();
        return line;
    }

    QProcess m_tool;
    QStringList m_log;
};

QTEST_GUILESS_MAIN(tst_FakeSpotifyPlayerTool)
#include "tst_FakeSpotifyPlayerTool.moc"
