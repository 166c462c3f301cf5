#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace Platform {

// The one network access manager of the process, created on first use on the GUI thread.
[[nodiscard]] QNetworkAccessManager &sharedNetworkAccessManager();

// What one transfer may take from outside: the body is held in memory up to
// `maximumBodyBytes`, and the whole transfer ends by `deadline` after it started, however slowly
// the bytes come.
struct TransferLimits {
    qint64 maximumBodyBytes = 0;
    std::chrono::milliseconds deadline { 0 };
};

// One GET on the shared manager, its body read into a buffer as the bytes arrive. A body that
// grows past the ceiling (or announces that it will) and a transfer still running at the
// deadline are aborted and end as failed transfers, so memory never holds more than the ceiling
// and a little network buffering. It ends exactly once with finished(), also when aborted.
class BoundedGet final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoundedGet)

public:
    BoundedGet(const QNetworkRequest &request, TransferLimits limits, QObject *parent = nullptr);
    ~BoundedGet() override;

    // Ends a running transfer at once as a failed one; finished() is emitted before this returns.
    void abort();

    [[nodiscard]] bool isFinished() const { return m_finished; }
    // It brought a whole answer. An HTTP error status is an answer like any other, not a failed
    // transfer: the caller decides what its body is worth. Failed are the transfers that brought
    // no complete answer: refused, reset, cut short, TLS, redirect loops, over a limit, aborted.
    [[nodiscard]] bool isAnswered() const { return m_answered; }
    // The answer's HTTP status; none for a failed transfer.
    [[nodiscard]] std::optional<int> status() const { return m_status; }
    // The whole body of an answer; empty for a failed transfer.
    [[nodiscard]] const QByteArray &body() const { return m_body; }
    // Why the transfer failed, in words for a log line.
    [[nodiscard]] const QString &errorString() const { return m_error; }

Q_SIGNALS:
    void finished();

private:
    void onMetaDataChanged();
    void onReadyRead();
    void onReplyFinished();
    bool takeAvailable();
    void failWith(const QString &why);
    void end(bool answered);

    TransferLimits m_limits;
    QNetworkReply *m_reply = nullptr;
    QTimer m_deadline;
    QByteArray m_body;
    QString m_error;
    std::optional<int> m_status;
    bool m_finished = false;
    bool m_answered = false;
};

} // namespace Platform
