/*
 * Serves canned HTTP replies on the loopback interface, plain or over TLS, including ones that
 * misbehave on purpose. After listen or listenTls, a new connection becomes a child of this
 * object, its bytes are collected until the request head is complete, the request is recorded, and
 * the handler picks the Response. answer then writes it at once or hands over to stream or drip,
 * which go on from socket and timer signals. All of it needs a running event loop in this object's
 * thread.
 */
#include "support/LoopbackHttpServer.h"

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const char *reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

QByteArray LoopbackHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// The host is fixed so that the target parses as a URL; the real port and a TLS scheme are not
// reflected. In strict mode a malformed target yields an invalid URL.
QUrl LoopbackHttpServer::Request::url() const
{
    return QUrl(u"http://127.0.0.1"_s + QString::fromLatin1(target), QUrl::StrictMode);
}

LoopbackHttpServer::LoopbackHttpServer(QObject *parent)
    : QObject(parent)
{
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

bool LoopbackHttpServer::listen()
{
    m_tls = false;
    m_server = std::make_unique<QTcpServer>();
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this,
        &LoopbackHttpServer::onNewConnection);
    return m_server->listen(QHostAddress::LocalHost);
}

// Makes a short-lived certificate with the openssl program, which has to be on the path; false if
// a step fails.
bool LoopbackHttpServer::listenTls()
{
    // The directory and both files vanish on return, so certificate and key are loaded into
    // members below.
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString keyPath = dir.filePath(u"key.pem"_s);
    const QString certPath = dir.filePath(u"cert.pem"_s);
    QProcess openssl;
    openssl.start(u"openssl"_s,
        { u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"1"_s,
            u"-subj"_s, u"/CN=localhost"_s, u"-addext"_s,
            u"subjectAltName=DNS:localhost,IP:127.0.0.1"_s, u"-keyout"_s, keyPath, u"-out"_s,
            certPath });
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return false;
    const auto certs = QSslCertificate::fromPath(certPath);
    if (certs.isEmpty())
        return false;
    m_certificate = certs.first();
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly))
        return false;
    m_key = QSslKey(&keyFile, QSsl::Rsa);
    if (m_key.isNull())
        return false;

    auto server = std::make_unique<QSslServer>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(m_certificate);
    config.setPrivateKey(m_key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(config);
    m_tls = true;
    m_server = std::move(server);
    // For a QSslServer a connection becomes pending only after its handshake, so the sockets taken
    // from it are already encrypted.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this,
        &LoopbackHttpServer::onNewConnection);
    return m_server->listen(QHostAddress::LocalHost);
}

QUrl LoopbackHttpServer::baseUrl() const
{
    if (m_tls)
        return QUrl(u"https://localhost:%1"_s.arg(port()));
    return QUrl(u"http://127.0.0.1:%1"_s.arg(port()));
}

quint16 LoopbackHttpServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

void LoopbackHttpServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

void LoopbackHttpServer::setResponse(const Response &response)
{
    m_handler = [response](const Request &) { return response; };
}

// Changes the default for the whole process and does not undo it. It needs the certificate from
// listenTls, and connections configured before the call do not see it.
void LoopbackHttpServer::trustCertificate() const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    auto cas = config.caCertificates();
    cas.append(m_certificate);
    config.setCaCertificates(cas);
    QSslConfiguration::setDefaultConfiguration(config);
}

void LoopbackHttpServer::dropAllConnections()
{
    const auto sockets = findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets)
        socket->abort();
}

void LoopbackHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Makes the socket findable for dropAllConnections; a pending socket belongs to the
        // QTcpServer at first.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket *socket)
{
    // A request head may arrive in several reads, so a part without its blank line waits in a
    // property of the socket.
    QByteArray buffer = socket->property("qh_buffer").toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("qh_buffer", buffer);
        return;
    }
    socket->setProperty("qh_buffer", QByteArray());
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines without a name before the colon are skipped. The first colon splits, so Host:
        // localhost:80 keeps localhost:80 as its value.
        if (colon > 0)
            request.headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
    }
    // Recorded before the handler and the signal run, so both find this request already in the
    // list.
    m_requests.append(request);
    const Response response = m_handler ? m_handler(request) : Response { .status = 404 };
    Q_EMIT requestReceived();

    if (response.delay > std::chrono::milliseconds(0)) {
        // The client may hang up during the delay and the socket be deleted; the QPointer is null
        // then.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(response.delay, this, [this, guarded, response] {
            if (guarded)
                answer(guarded, response);
        });
    } else {
        answer(socket, response);
    }
}

namespace {

QByteArray head(const LoopbackHttpServer::Response &response, const QByteArray &framing)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    head += framing;
    head += "Connection: close\r\n";
    for (const auto &[key, value] : response.headers)
        head += key + ": " + value + "\r\n";
    head += "\r\n";
    return head;
}

QByteArray framingHeader(LoopbackHttpServer::Framing framing, qint64 length)
{
    using Framing = LoopbackHttpServer::Framing;
    if (framing == Framing::Chunked)
        return "Transfer-Encoding: chunked\r\n";
    if (framing == Framing::ContentLength && length >= 0)
        return "Content-Length: " + QByteArray::number(length) + "\r\n";
    // No length for UntilClose, nor for an endless reply with a negative length: the client reads
    // until the connection closes.
    return {};
}

QByteArray framed(LoopbackHttpServer::Framing framing, const QByteArray &piece)
{
    if (framing != LoopbackHttpServer::Framing::Chunked)
        return piece;
    // The chunk size is hexadecimal: a piece of 65536 bytes starts with 10000.
    return QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
}

} // namespace

void LoopbackHttpServer::answer(QTcpSocket *socket, const Response &response)
{
    switch (response.behaviour) {
    case Behaviour::NeverAnswer: return;
    case Behaviour::DropConnection: socket->abort(); return;
    case Behaviour::Stream: stream(socket, response); return;
    case Behaviour::Drip: drip(socket, response); return;
    case Behaviour::Respond:
    case Behaviour::TruncateBody: break;
    }
    // Announces the full body in both remaining cases; for TruncateBody with 10 bytes only 5
    // follow before the close.
    socket->write(head(response, framingHeader(Framing::ContentLength, response.body.size())));
    if (response.behaviour == Behaviour::TruncateBody) {
        socket->write(response.body.left(response.body.size() / 2));
        m_bodyBytesSent += response.body.size() / 2;
        socket->disconnectFromHost();
        return;
    }
    socket->write(response.body);
    m_bodyBytesSent += response.body.size();
    socket->disconnectFromHost();
}

void LoopbackHttpServer::stream(QTcpSocket *socket, const Response &response)
{
    socket->write(head(response, framingHeader(response.framing, response.streamBytes)));
    // About 64 KiB of the repeated body at a time.
    const QByteArray unit = response.body.isEmpty() ? QByteArray("x") : response.body;
    // At least one copy, for a body over 65536 bytes; a body of 100 bytes is repeated 655 times.
    const QByteArray piece = unit.repeated(qMax<qsizetype>(1, 65536 / unit.size()));
    // The lambda is copied into the connection, so the count is shared: the direct call below and
    // later signals must go on from the same number.
    auto sent = std::make_shared<qint64>(0);
    const auto more = [this, socket, response, piece, sent] {
        // Caps what waits in the socket, so an endless reply to a slow client does not fill the
        // memory; bytesWritten calls again once there is room.
        constexpr qint64 ahead = 256 * 1024;
        while (
            socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < ahead) {
            // With streamBytes 100000 and pieces of 65536, the writes are 65536 and 34464 bytes,
            // and the third round ends the reply. A negative streamBytes goes on until the
            // connection ends.
            const qint64 left = response.streamBytes < 0
                ? qint64(piece.size())
                : qMin<qint64>(piece.size(), response.streamBytes - *sent);
            if (left <= 0) {
                if (response.framing == Framing::Chunked)
                    socket->write("0\r\n\r\n");
                // Leaves the connected state, so later bytesWritten signals do not write the end
                // chunk again.
                socket->disconnectFromHost();
                return;
            }
            socket->write(framed(response.framing, piece.left(left)));
            *sent += left;
            m_bodyBytesSent += left;
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

void LoopbackHttpServer::drip(QTcpSocket *socket, const Response &response)
{
    socket->write(head(response, framingHeader(response.framing, response.body.size())));
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [this, socket, timer, response, sent] {
        // Checked at the start of a tick, so a 3-byte body closes on the fourth tick and an empty
        // one on the first.
        if (*sent >= response.body.size()) {
            timer->stop();
            if (response.framing == Framing::Chunked)
                socket->write("0\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        socket->write(framed(response.framing, response.body.mid(*sent, 1)));
        ++*sent;
        ++m_bodyBytesSent;
    });
    timer->start(response.dripInterval);
}
