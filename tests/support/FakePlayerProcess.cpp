/*
 * Drives the player process through blocking pipe calls: start must succeed before command is
 * used, and each command waits for one line back.
 */
#include "support/FakePlayerProcess.h"

FakePlayerProcess::FakePlayerProcess(std::chrono::milliseconds patience)
    : m_patience(patience)
{
}

FakePlayerProcess::~FakePlayerProcess()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool FakePlayerProcess::start()
{
    m_process.start(QStringLiteral(FAKE_SPOTIFY_PLAYER_PATH), {});
    return m_process.waitForStarted(int(m_patience.count())) && readLine() == "ready";
}

QByteArray FakePlayerProcess::command(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
    return readLine();
}

QByteArray FakePlayerProcess::readLine()
{
    // A line may arrive in pieces, so the patience applies to each wait and not to the whole line.
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(int(m_patience.count())))
            return {};
    return m_process.readLine().trimmed();
}
