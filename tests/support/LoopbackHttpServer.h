#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests: answers each request from a handler, and can
// answer slowly, never, cut the body short or drop the connection. With listenTls() it speaks
// HTTPS with a certificate made at run time, which trustCertificate() adds to the process's
// default TLS configuration.
class LoopbackHttpServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoopbackHttpServer)

public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query, exactly as sent
        QList<QPair<QByteArray, QByteArray>> headers;
        [[nodiscard]] QByteArray header(const QByteArray &name) const; // case-insensitive
        [[nodiscard]] QUrl url() const; // target on an http://127.0.0.1 origin, for query parsing
    };

    enum class Behaviour {
        Respond, // status, headers and body, then close
        NeverAnswer, // read the request and keep the connection open, silent
        DropConnection, // close the connection without any answer
        TruncateBody, // announce the whole body, send half of it, then close
        // `body` repeated up to `streamBytes` in all, or for ever when that is negative, written
        // as fast as the client takes it, never more than a little ahead of it
        Stream,
        Drip, // `body`, one byte every `dripInterval`, then close
    };

    // How the end of the body is told; Respond and TruncateBody always send a Content-Length.
    enum class Framing {
        ContentLength, // the whole length up front (a Stream without an end sends none)
        Chunked, // Transfer-Encoding: chunked
        UntilClose, // neither: the body ends with the connection
    };

    struct Response {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        Behaviour behaviour = Behaviour::Respond;
        std::chrono::milliseconds delay { 0 }; // wait this long before answering
        Framing framing = Framing::ContentLength; // for Stream and Drip
        qint64 streamBytes = -1; // for Stream
        std::chrono::milliseconds dripInterval { 10 }; // for Drip
    };

    using Handler = std::function<Response(const Request &)>;

    explicit LoopbackHttpServer(QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    [[nodiscard]] bool listen();
    [[nodiscard]] bool listenTls();

    // "http://127.0.0.1:PORT" or "https://localhost:PORT", without a trailing slash.
    [[nodiscard]] QUrl baseUrl() const;
    [[nodiscard]] quint16 port() const;

    void setHandler(Handler handler);
    void setResponse(const Response &response); // the same answer to every request

    [[nodiscard]] const QList<Request> &requests() const { return m_requests; }
    // Bytes of bodies handed to the network so far, over all connections.
    [[nodiscard]] qint64 bodyBytesSent() const { return m_bodyBytesSent; }
    void clearRequests() { m_requests.clear(); }

    [[nodiscard]] QSslCertificate certificate() const { return m_certificate; }
    void trustCertificate() const;

    // Closes every open connection at once (a server that went away mid-transfer).
    void dropAllConnections();

Q_SIGNALS:
    void requestReceived();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Response &response);
    void stream(QTcpSocket *socket, const Response &response);
    void drip(QTcpSocket *socket, const Response &response);

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    Handler m_handler;
    QList<Request> m_requests;
    qint64 m_bodyBytesSent = 0;
    QSslCertificate m_certificate;
    QSslKey m_key;
};
