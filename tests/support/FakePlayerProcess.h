#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <chrono>

// The fake player as a process of its own, driven through its standard input: one command a
// line, one answer a line. The process ends with its driver.
class FakePlayerProcess final
{
public:
    // How long to wait for the process to start and for each answer.
    explicit FakePlayerProcess(std::chrono::milliseconds patience = std::chrono::seconds(20));
    ~FakePlayerProcess();
    Q_DISABLE_COPY_MOVE(FakePlayerProcess)

    // True once the process runs and has said it is ready.
    [[nodiscard]] bool start();
    // The answer to the command, empty when none came in time.
    QByteArray command(const QString &line);

private:
    QByteArray readLine();

    const std::chrono::milliseconds m_patience;
    QProcess m_process;
};
