#include "platform/Network.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

// How much the network thread may read ahead of us; it waits for the next read beyond this, so
// a body that comes faster than the GUI thread takes it piles up in no queue.
constexpr qint64 readAheadBytes = 64 * 1024;

// The errors Qt raises for an HTTP status it received (400 and above), as opposed to errors of
// the transfer itself.
bool isStatusError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError: return true;
    default: return false;
    }
}

std::optional<int> httpStatus(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

bool isFailedTransfer(const QNetworkReply &reply)
{
    const std::optional<int> status = httpStatus(reply);
    if (!status)
        return true;
    if (reply.error() == QNetworkReply::NoError)
        return false;
    return *status < 400 || !isStatusError(reply.error());
}

} // namespace

QNetworkAccessManager &sharedNetworkAccessManager()
{
    // Never destroyed: replies may still refer to it while the process ends.
    static auto *manager = new QNetworkAccessManager;
    return *manager;
}

BoundedGet::BoundedGet(const QNetworkRequest &request, TransferLimits limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
{
    m_reply = sharedNetworkAccessManager().get(request);
    m_reply->setReadBufferSize(readAheadBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &BoundedGet::onMetaDataChanged);
    connect(m_reply, &QNetworkReply::readyRead, this, &BoundedGet::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &BoundedGet::onReplyFinished);

    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(Qt::CoarseTimer);
    connect(&m_deadline, &QTimer::timeout, this,
        [this] { failWith(u"No complete reply within %1 ms"_s.arg(m_limits.deadline.count())); });
    m_deadline.start(m_limits.deadline);
}

BoundedGet::~BoundedGet()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
}

void BoundedGet::abort()
{
    failWith(u"The transfer was cancelled"_s);
}

void BoundedGet::onMetaDataChanged()
{
    // A body announced beyond the ceiling is refused before a byte of it is read. A redirect's
    // own body is never read.
    const std::optional<int> status = httpStatus(*m_reply);
    if (status && *status >= 300 && *status < 400)
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_limits.maximumBodyBytes)
        failWith(u"The reply announces %1 bytes, more than the %2 bytes accepted"_s.arg(
            QString::number(length.toLongLong()), QString::number(m_limits.maximumBodyBytes)));
}

void BoundedGet::onReadyRead()
{
    takeAvailable();
}

bool BoundedGet::takeAvailable()
{
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0)
        return true;
    if (available > m_limits.maximumBodyBytes - m_body.size()) {
        failWith(u"The reply is larger than the %1 bytes accepted"_s.arg(
            QString::number(m_limits.maximumBodyBytes)));
        return false;
    }
    // Grown by doubling as usual, but never to more room than the ceiling.
    const qint64 size = m_body.size();
    if (size + available > m_body.capacity()) {
        m_body.reserve(qsizetype(std::min(
            std::max(size + available, 2 * qint64(m_body.capacity())), m_limits.maximumBodyBytes)));
    }
    m_body.resize(qsizetype(size + available));
    const qint64 read = m_reply->read(m_body.data() + size, available);
    m_body.resize(qsizetype(size + std::max<qint64>(read, 0)));
    return true;
}

void BoundedGet::onReplyFinished()
{
    if (m_finished)
        return;
    if (!m_error.isEmpty()) {
        end(false); // aborted by us, for the reason already given
        return;
    }
    if (isFailedTransfer(*m_reply)) {
        m_error = m_reply->errorString();
        end(false);
        return;
    }
    if (!takeAvailable())
        return;
    m_status = httpStatus(*m_reply);
    end(true);
}

void BoundedGet::failWith(const QString &why)
{
    if (m_finished)
        return;
    m_error = why.isEmpty() ? u"The transfer failed"_s : why;
    // Aborting finishes the reply at once, which ends this transfer through onReplyFinished.
    if (m_reply)
        m_reply->abort();
    if (!m_finished)
        end(false);
}

void BoundedGet::end(bool answered)
{
    m_finished = true;
    m_answered = answered;
    m_deadline.stop();
    if (!answered) {
        m_body.clear();
        m_body.squeeze();
        m_status.reset();
    }
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    Q_EMIT finished();
}

} // namespace Platform
