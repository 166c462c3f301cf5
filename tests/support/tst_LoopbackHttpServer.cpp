/*
 * Sends real requests through the shared network access manager to a server inside the test
 * process, and checks both what the client receives and what the server recorded. Client and
 * server share one thread's event loop, so nothing moves until the spy's wait() runs it. One test
 * covers a normal answer over HTTP and TLS, the other a connection dropped without one.
 */
#include "platform/Network.h"
#include "support/LoopbackHttpServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// The test server itself: the other network tests rely on it.
class tst_LoopbackHttpServer final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersPlainAndTls_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("http") << false;
        QTest::newRow("https") << true;
    }

    void answersPlainAndTls()
    {
        QFETCH(bool, tls);
        LoopbackHttpServer server;
        QVERIFY(tls ? server.listenTls() : server.listen());
        // Comes before the request, because the TLS handshake already depends on it.
        if (tls)
            server.trustCertificate();
        server.setResponse({ 200, "text/plain", "hello", {} });

        QNetworkRequest request(server.baseUrl().resolved(QUrl(u"/a?b=c"_s)));
        request.setHeader(QNetworkRequest::UserAgentHeader, u"tester"_s);
        QNetworkReply *reply = Platform::sharedNetworkAccessManager().get(request);
        // Attaching the spy after get() misses nothing, since the reply finishes from the event
        // loop.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("hello"));
        QCOMPARE(server.requests().size(), 1);
        // The recorded target is the path with its query, without scheme or host.
        QCOMPARE(server.requests().first().target, QByteArray("/a?b=c"));
        QCOMPARE(server.requests().first().header("user-agent"), QByteArray("tester"));
        reply->deleteLater();
    }

    void dropsConnection()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        LoopbackHttpServer::Response response;
        response.behaviour = LoopbackHttpServer::Behaviour::DropConnection;
        server.setResponse(response);
        QNetworkReply *reply = Platform::sharedNetworkAccessManager().get(
            QNetworkRequest(server.baseUrl().resolved(QUrl(u"/x"_s))));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // A failed reply also emits finished, so the wait succeeds and only the error code tells
        // the drop apart.
        QVERIFY(finished.wait(10000));
        QVERIFY(reply->error() != QNetworkReply::NoError);
        reply->deleteLater();
    }
};

QTEST_GUILESS_MAIN(tst_LoopbackHttpServer)
#include "tst_LoopbackHttpServer.moc"
