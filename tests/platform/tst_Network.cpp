/*
 * Runs Platform::BoundedGet against a local HTTP server and checks how a transfer ends: answered
 * with a status and body, or failed with an error text and neither. A test sets the server's
 * response first, then constructs the get, which begins the transfer by itself, and waits in
 * finish(). Size and time limits, redirects, refused connections, aborting and destruction while
 * running are covered. The server is replaced for each test, so no response or byte count carries
 * over.
 */
#include "platform/Network.h"
#include "support/HostileReplies.h"
#include "support/LoopbackHttpServer.h"

#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;
using Behaviour = LoopbackHttpServer::Behaviour;

// Lets a whole server response be a column of test data and be fetched again by type.
Q_DECLARE_METATYPE(LoopbackHttpServer::Response)

namespace {

// Both limits reappear as text in failedTransfers_data(), as 65536 bytes and 400 ms; a change here
// must be made there too.
constexpr qint64 ceiling = 64 * 1024;
constexpr std::chrono::milliseconds deadline { 400 };
constexpr Platform::TransferLimits limits { ceiling, deadline };
// Generous: the machine may be busy with many tests at once.
constexpr int waitMs = 20000;

} // namespace

// The one place where transfers are bounded and HTTP statuses are told from failed transfers.
class tst_Network final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->listen());
    }

    void cleanup() { m_server.reset(); }

    void anyStatusIsAnAnswer_data()
    {
        QTest::addColumn<int>("status");
        for (const int status : statusesWithBody())
            QTest::addRow("%d", status) << status;
    }

    void anyStatusIsAnAnswer()
    {
        QFETCH(int, status);
        m_server->setResponse({ .status = status, .body = "the body" });
        Platform::BoundedGet get(request(), limits);
        QVERIFY(finish(get));
        QVERIFY2(get.isAnswered(), qPrintable(get.errorString()));
        QCOMPARE(get.status(), status);
        QCOMPARE(get.body(), QByteArray("the body"));
    }

    // The ceiling is inclusive: a body of exactly 65536 bytes is an answer and arrives complete.
    void bodyUpToTheCeilingIsKept()
    {
        const QByteArray body(ceiling, 'b');
        m_server->setResponse({ .body = body });
        Platform::BoundedGet get(request(), limits);
        QVERIFY(finish(get));
        QVERIFY(get.isAnswered());
        QCOMPARE(get.body(), body);
    }

    void failedTransfers_data()
    {
        QTest::addColumn<LoopbackHttpServer::Response>("response");
        QTest::addColumn<QString>("why");
        for (const HostileReply &row : hostileReplies(ceiling, deadline, "a usable body")) {
            // The row's name decides which message is expected: names with "slow" in them must run
            // into the deadline, the others into the size ceiling. A renamed row may therefore
            // expect the wrong text.
            const bool slow = QByteArray(row.name).contains("slow");
            QTest::newRow(row.name)
                << row.response
                << (slow ? u"No complete reply within 400 ms"_s : u"the 65536 bytes accepted"_s);
        }
        QTest::newRow("silence") << LoopbackHttpServer::Response { .behaviour
            = Behaviour::NeverAnswer }
                                 << u"No complete reply within 400 ms"_s;
        // Where the expected text is QString(), any message passes, since every string contains
        // the empty one; the test still requires that there is a message.
        QTest::newRow("dropped") << LoopbackHttpServer::Response { .behaviour
            = Behaviour::DropConnection }
                                 << QString();
        QTest::newRow("cut short") << LoopbackHttpServer::Response { .body = "half of it",
            .behaviour = Behaviour::TruncateBody }
                                   << QString();
        // A redirect that leads to another redirect never reaches an answer. It has to end as a
        // failed transfer without a status, although 302 is itself an HTTP status.
        LoopbackHttpServer::Response loop { .status = 302, .body = {} };
        loop.headers = { { "Location", "/again" } };
        QTest::newRow("redirect loop") << loop << QString();
    }

    void failedTransfers()
    {
        QFETCH(LoopbackHttpServer::Response, response);
        QFETCH(QString, why);
        m_server->setResponse(response);
        Platform::BoundedGet get(request(), limits);
        QVERIFY(finish(get));
        QVERIFY(!get.isAnswered());
        // What did arrive before the failure is not handed out: the row cut short has sent part of
        // a body, yet neither status nor body may be seen.
        QCOMPARE(get.status(), std::nullopt);
        QVERIFY(get.body().isEmpty());
        QVERIFY(!get.errorString().isEmpty());
        QVERIFY2(get.errorString().contains(why), qPrintable(get.errorString()));
    }

    void announcedSizeIsRefusedBeforeTheBody()
    {
        LoopbackHttpServer::Response huge;
        huge.behaviour = Behaviour::Stream;
        // The first factor is 64 bits wide so that the product is too: 4 * 1024 * 1024 * 1024 is
        // 4294967296, more than a 32-bit int holds. The error text below quotes the same number.
        huge.streamBytes = qint64(4) * 1024 * 1024 * 1024;
        m_server->setResponse(huge);
        Platform::BoundedGet get(request(), limits);
        QVERIFY(finish(get));
        QVERIFY(get.errorString().contains(u"announces 4294967296 bytes"_s));
        // What the network's buffers took before the client hung up; far from all of it.
        QVERIFY2(m_server->bodyBytesSent() < 256 * 1024 * 1024,
            qPrintable(QString::number(m_server->bodyBytesSent())));
    }

    void refusedConnection()
    {
        // Listening briefly finds a port that is free; once closed, nothing should accept there.
        // The port has to be read before close(), which resets it.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QUrl url(u"http://127.0.0.1:%1/"_s.arg(closed.serverPort()));
        closed.close();
        Platform::BoundedGet get(QNetworkRequest(url), limits);
        QVERIFY(finish(get));
        QVERIFY(!get.isAnswered());
    }

    void abortEndsAtOnceAndOnce()
    {
        m_server->setResponse({ .behaviour = Behaviour::NeverAnswer });
        QSignalSpy received(m_server.get(), &LoopbackHttpServer::requestReceived);
        // The 60 s deadline is longer than the 20 s wait below, so the end seen here comes from
        // abort() and not from the deadline.
        Platform::BoundedGet get(request(), { ceiling, std::chrono::seconds(60) });
        QSignalSpy finished(&get, &Platform::BoundedGet::finished);
        QVERIFY(received.wait(waitMs));
        get.abort();
        // Compared without turning the event loop, so the signal has to be sent from within
        // abort(). The second abort() below must not send it again.
        QCOMPARE(finished.size(), 1);
        QVERIFY(get.isFinished());
        QVERIFY(!get.isAnswered());
        get.abort();
        QCOMPARE(finished.size(), 1);
    }

    void destroyedWhileRunningTellsNothing()
    {
        m_server->setResponse({ .behaviour = Behaviour::NeverAnswer });
        QSignalSpy received(m_server.get(), &LoopbackHttpServer::requestReceived);
        // Held by pointer so that it can be destroyed while the spy lives on to count. Waiting for
        // the request first makes sure that the transfer has reached the server by then.
        auto get = std::make_unique<Platform::BoundedGet>(request(), limits);
        QSignalSpy finished(get.get(), &Platform::BoundedGet::finished);
        QVERIFY(received.wait(waitMs));
        get.reset();
        QCOMPARE(finished.size(), 0);
    }

private:
    QNetworkRequest request() const
    {
        return QNetworkRequest(m_server->baseUrl().resolved(QUrl(u"/thing"_s)));
    }

    // Waits only if the get has not ended yet; an end before the spy was connected counts as no
    // signal, hence at most one rather than exactly one. False means that it timed out or reported
    // its end more than once.
    static bool finish(Platform::BoundedGet &get)
    {
        QSignalSpy finished(&get, &Platform::BoundedGet::finished);
        if (!get.isFinished() && !finished.wait(waitMs))
            return false;
        return get.isFinished() && finished.size() <= 1;
    }

    std::unique_ptr<LoopbackHttpServer> m_server;
};

QTEST_GUILESS_MAIN(tst_Network)
#include "tst_Network.moc"
