/*
 * Runs the update checker against a loopback server and checks the state it ends in, the states it
 * passes through, the log lines and the links it opens. The private fixture base supplies the
 * checker, the server, the log and the opened links, set up before and torn down after each data
 * row. A typical test sets the server's response, calls runCheck(), which waits for the check to
 * finish, and then compares the state. Tests of cancelling and of overlapping checks call check()
 * themselves, because they must act while a request is still under way.
 */
#include "platform/Network.h"
#include "platform/SystemLog.h"
#include "settings/AppInfo.h"
#include "settings/ApplicationVersion.h"
#include "settings/LinkOpener.h"
#include "settings/UpdateChecker.h"
#include "support/HostileReplies.h"
#include "support/LoopbackHttpServer.h"
#include "support/UpdateFeedFixture.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

using Kind = UpdateChecker::State::Kind;
using Behaviour = LoopbackHttpServer::Behaviour;

// Needed so that these types can be used as test data columns and fetched again with QFETCH.
Q_DECLARE_METATYPE(LoopbackHttpServer::Response)

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Small, so that hostile replies end quickly.
constexpr Platform::TransferLimits limits { 16 * 1024, std::chrono::milliseconds(400) };

// Builds a feed body from a version and optional further members. The rest must bring its own
// leading comma: feed("2", ", \"notes\": 3") ends in "q.zip", "notes": 3}. Nothing is escaped, so
// a test can put in JSON of the wrong type.
QByteArray feed(const QByteArray &version, const QByteArray &rest = {})
{
    return "{\"version\": \"" + version + "\", \"url\": \"https://example.com/q.zip\"" + rest + "}";
}

// The counterpart to feed(): its link must stay equal to the one there, or the comparisons of
// whole states fail.
UpdateChecker::Release release(const QString &version, std::optional<QString> notes = {})
{
    return { version, QUrl(u"https://example.com/q.zip"_s), std::move(notes) };
}

} // namespace

class tst_UpdateChecker final : public QObject, private UpdateFeedFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Starts each test and each data row with fresh recording. The connection is made after
    // setUpFeed(), so m_kinds holds only changes caused by the test.
    void init()
    {
        QVERIFY(setUpFeed());
        m_kinds.clear();
        connect(m_checker.get(), &UpdateChecker::stateChanged, this,
            [this] { m_kinds << m_checker->state().kind(); });
    }

    void cleanup() { tearDownFeed(); }

    // The shared checker is looked at but not started, as it points at the application's real feed
    // address and not at the loopback server.
    void startsIdle()
    {
        QCOMPARE(m_checker->state(), UpdateChecker::State::idle());
        QCOMPARE(UpdateChecker::shared(), UpdateChecker::shared());
        QCOMPARE(UpdateChecker::shared()->state().kind(), Kind::Idle);
        QCOMPARE(UpdateChecker::shared()->feedUrl(), AppInfo::updateFeedURL());
    }

    // The rows are written for a running version of 1.2. They fall into two groups: bodies that
    // hold a usable feed, which decide by version alone, and bodies or connections that must end
    // in the failed state.
    void outcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        // Carried as int and cast back in outcomes(), as are the kinds in
        // comparesWithTheRunningVersion_data().
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<UpdateChecker::State>("expected");

        const int respond = int(Behaviour::Respond);
        const QByteArray json = "application/json";
        const auto failed = UpdateChecker::State::failed();
        const auto upToDate = UpdateChecker::State::upToDate();
        auto available = [](UpdateChecker::Release r) {
            return UpdateChecker::State::available(std::move(r));
        };

        QTest::newRow("newer with notes") << 200 << json << feed("1.3", ", \"notes\": \"Fixes\"")
                                          << respond << available(release(u"1.3"_s, u"Fixes"_s));
        QTest::newRow("same version") << 200 << json << feed("1.2") << respond << upToDate;
        QTest::newRow("older version") << 200 << json << feed("1.1.9") << respond << upToDate;
        // Parts compare as numbers: 10 is above 2, so 1.10 is newer than 1.2, although it would
        // sort before it as text.
        QTest::newRow("numeric order")
            << 200 << json << feed("1.10") << respond << available(release(u"1.10"_s));
        // Null notes count as absent and do not spoil the feed, while the next row keeps an empty
        // string as notes that are present but empty.
        QTest::newRow("notes null") << 200 << json << feed("2", ", \"notes\": null") << respond
                                    << available(release(u"2"_s));
        QTest::newRow("notes empty") << 200 << json << feed("2", ", \"notes\": \"\"") << respond
                                     << available(release(u"2"_s, QString(u""_s)));
        QTest::newRow("extra keys")
            << 200 << json << feed("2", ", \"size\": 12, \"assets\": [1, {\"a\": null}]") << respond
            << available(release(u"2"_s));
        // The status code does not decide: a readable feed sent with 500 is used like any other,
        // and the 404 row below ends as up to date for the same reason.
        QTest::newRow("failure status, valid body")
            << 500 << json << feed("2") << respond << available(release(u"2"_s));
        QTest::newRow("not found, valid body") << 404 << json << feed("1.2") << respond << upToDate;
        QTest::newRow("content type not examined")
            << 200 << QByteArray("text/plain") << feed("1.2") << respond << upToDate;

        QTest::newRow("html error page")
            << 404 << QByteArray("text/html") << QByteArray("<html><body>Not Found</body></html>")
            << respond << failed;
        QTest::newRow("empty body") << 200 << json << QByteArray() << respond << failed;
        QTest::newRow("not an object")
            << 200 << json << QByteArray("[\"1.3\"]") << respond << failed;
        // Notes may be absent or null, but a wrong type makes the whole feed fail, even though
        // version and link are fine.
        QTest::newRow("notes a number")
            << 200 << json << feed("2", ", \"notes\": 3") << respond << failed;
        QTest::newRow("version missing")
            << 200 << json << QByteArray("{\"url\": \"https://example.com/q.zip\"}") << respond
            << failed;
        QTest::newRow("version null")
            << 200 << json << QByteArray("{\"version\": null, \"url\": \"https://example.com/\"}")
            << respond << failed;
        QTest::newRow("version a number")
            << 200 << json << QByteArray("{\"version\": 2, \"url\": \"https://example.com/\"}")
            << respond << failed;
        QTest::newRow("url missing")
            << 200 << json << QByteArray("{\"version\": \"2\"}") << respond << failed;
        QTest::newRow("url a number")
            << 200 << json << QByteArray("{\"version\": \"2\", \"url\": 7}") << respond << failed;
        QTest::newRow("url not a link")
            << 200 << json << QByteArray("{\"version\": \"2\", \"url\": \"not a link\"}") << respond
            << failed;
        // A well-formed URL is not enough: the file scheme must be refused, because this link is
        // what openDownload() would later hand on to be opened.
        QTest::newRow("url not a web link")
            << 200 << json << QByteArray("{\"version\": \"2\", \"url\": \"file:///usr/bin/true\"}")
            << respond << failed;
        // The body itself is a valid feed for a newer version, so only noticing the cut transfer
        // can lead to the failed state.
        QTest::newRow("body cut short")
            << 200 << json << feed("2") << int(Behaviour::TruncateBody) << failed;
        QTest::newRow("connection dropped")
            << 200 << json << QByteArray() << int(Behaviour::DropConnection) << failed;
    }

    void outcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, behaviour);
        QFETCH(UpdateChecker::State, expected);

        LoopbackHttpServer::Response response;
        response.status = status;
        response.contentType = contentType;
        response.body = body;
        response.behaviour = Behaviour(behaviour);
        m_server->setResponse(response);

        runCheck();

        // The full list of states is compared, so a repeated or additional change fails the test
        // even when the final state is right.
        QCOMPARE(m_kinds, (QList<Kind> { Kind::Checking, expected.kind() }));
        QCOMPARE(m_checker->state(), expected);
        // A failure must leave exactly one log line, with a reason after the prefix; the other
        // outcomes must log nothing.
        if (expected.kind() == Kind::Failed) {
            QCOMPARE(m_log.size(), 1);
            QVERIFY2(
                m_log.first().startsWith(u"Update check failed: "_s), qPrintable(m_log.first()));
            QVERIFY(m_log.first().size() > u"Update check failed: "_s.size());
        } else {
            QCOMPARE(m_log, QStringList());
        }

        // Qt sends a request again once when a kept-alive connection drops.
        QVERIFY(!m_server->requests().isEmpty());
        // Only the first request is examined, because a dropped connection may lead to a second
        // one and the count is not fixed.
        const auto &request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/latest.json"));
    }

    // Makes one row per status code that can carry a body, to widen the few codes tried in
    // outcomes_data().
    void anyStatusWithAFeedIsUsed_data()
    {
        QTest::addColumn<int>("status");
        for (const int status : statusesWithBody())
            QTest::addRow("%d", status) << status;
    }

    void anyStatusWithAFeedIsUsed()
    {
        QFETCH(int, status);
        // The content type is wrong on purpose as well, so neither it nor the status may keep a
        // valid feed from being used.
        m_server->setResponse(
            { .status = status, .contentType = "text/html", .body = feed("1.3") });
        runCheck();
        QCOMPARE(m_checker->state(), UpdateChecker::State::available(release(u"1.3"_s)));
        QCOMPARE(m_log, QStringList());
    }

    void hostileFeeds_data()
    {
        QTest::addColumn<LoopbackHttpServer::Response>("response");
        // The replies are built from the same limits that hostileFeeds() gives the checker. The
        // two must stay in step, or a reply meant to go over a limit might fit within it.
        for (const HostileReply &row :
            hostileReplies(limits.maximumBodyBytes, limits.deadline, feed("1.3")))
            QTest::newRow(row.name) << row.response;
    }

    // Each ends failed, soon, without the whole body in memory, with one log line.
    void hostileFeeds()
    {
        QFETCH(LoopbackHttpServer::Response, response);
        // Must come before runCheck(), so that the small limits already apply to the request it
        // starts.
        m_checker->setTransferLimits(limits);
        m_server->setResponse(response);
        runCheck();
        QCOMPARE(m_kinds, (QList<Kind> { Kind::Checking, Kind::Failed }));
        QCOMPARE(m_log.size(), 1);
        QVERIFY2(m_log.first().startsWith(u"Update check failed: "_s), qPrintable(m_log.first()));
    }

    // The link comes from the feed; a line break in it makes no second log line.
    void feedTextInTheLogStaysOnOneLine()
    {
        // The raw string holds a real line break inside the url value. The log must show it as a
        // backslash followed by n, so the text that imitates a log line stays part of the one real
        // line. The check ends as failed because the value is no web link.
        m_server->setResponse({ .body = R"({"version": "2", "url": "x
Update check failed: forged"})" });
        runCheck();
        QCOMPARE(m_checker->state().kind(), Kind::Failed);
        QCOMPARE(m_log.size(), 1);
        QVERIFY2(!m_log.first().contains(u'\n'), qPrintable(m_log.first()));
        QVERIFY2(m_log.first().endsWith(u"x\\nUpdate check failed: forged"_s),
            qPrintable(m_log.first()));
    }

    void comparesWithTheRunningVersion_data()
    {
        QTest::addColumn<std::optional<QString>>("running");
        QTest::addColumn<QByteArray>("feedVersion");
        QTest::addColumn<int>("expected");

        // An empty optional, meaning that no version is known; it is treated as "0". The feed's
        // "0" is then the same version, and "0.1" is newer.
        const std::optional<QString> missing;
        QTest::newRow("missing counts as 0, same")
            << missing << QByteArray("0") << int(Kind::UpToDate);
        QTest::newRow("missing counts as 0, newer")
            << missing << QByteArray("0.1") << int(Kind::Available);
        // An empty version is not replaced by "0": it ranks below it, so a feed offering "0"
        // counts as newer.
        QTest::newRow("empty stays empty")
            << std::optional(QString()) << QByteArray("0") << int(Kind::Available);
        // If the v were stripped, 1.0 would be older than 1.2 and the result up to date. As a
        // plain character it makes the feed's version rank higher.
        QTest::newRow("leading v is a character")
            << std::optional(u"1.2"_s) << QByteArray("v1.0") << int(Kind::Available);
    }

    void comparesWithTheRunningVersion()
    {
        QFETCH(std::optional<QString>, running);
        QFETCH(QByteArray, feedVersion);
        QFETCH(int, expected);
        // The copy in the capture matters, because the source is stored and called later, when the
        // check compares versions.
        ApplicationVersion::setSource([running] { return running; });
        m_server->setResponse({ 200, "application/json", feed(feedVersion), {} });
        runCheck();
        QCOMPARE(int(m_checker->state().kind()), expected);
    }

    void followsRedirects()
    {
        // Answers by target, so the second request must really ask for the new path to get the
        // feed. Two requests in total show that the redirect was followed once.
        m_server->setHandler([](const LoopbackHttpServer::Request &request) {
            if (request.target == "/latest.json")
                return LoopbackHttpServer::Response { 302, "text/html", "moved",
                    { { "Location", "/asset/latest.json" } } };
            return LoopbackHttpServer::Response { 200, "application/octet-stream", feed("9"), {} };
        });
        runCheck();
        QCOMPARE(m_checker->state(), UpdateChecker::State::available(release(u"9"_s)));
        QCOMPARE(m_server->requests().size(), 2);
    }

    void bypassesCaches()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The network manager takes ownership of the cache, so there is no delete here; setting a
        // null cache destroys it.
        auto *cache = new QNetworkDiskCache;
        cache->setCacheDirectory(dir.path());
        // This manager is shared by the whole process, so the cache must be taken out again even
        // when a check below returns early. The guard is declared after dir and thus runs first,
        // which removes the cache before its directory is deleted.
        Platform::sharedNetworkAccessManager().setCache(cache);
        auto restore
            = qScopeGuard([] { Platform::sharedNetworkAccessManager().setCache(nullptr); });

        // The first answer offers 1.3 and may be kept for an hour, the second offers 1.2. If the
        // second check were served from the cache, served would stay at 1 and the state would
        // still be Available.
        int served = 0;
        m_server->setHandler([&served](const LoopbackHttpServer::Request &) {
            ++served;
            return LoopbackHttpServer::Response { 200, "application/json",
                served == 1 ? feed("1.3") : feed("1.2"),
                { { "Cache-Control", "public, max-age=3600" } } };
        });
        runCheck();
        QCOMPARE(m_checker->state().kind(), Kind::Available);
        runCheck();
        QCOMPARE(served, 2);
        QCOMPARE(m_checker->state().kind(), Kind::UpToDate);
        // Caches between us and the server are told to revalidate as well.
        QCOMPARE(m_server->requests().last().header("cache-control"), QByteArray("no-cache"));
    }

    void cancelledCheckEndsFailed()
    {
        LoopbackHttpServer::Response response;
        response.behaviour = Behaviour::NeverAnswer;
        m_server->setResponse(response);
        // Set up before the check starts, so the arrival of the request cannot be missed. Waiting
        // for it means that cancel() hits a request under way and not one still to be sent.
        QSignalSpy received(m_server.get(), &LoopbackHttpServer::requestReceived);

        QPointer<UpdateCheck> check = m_checker->check();
        QSignalSpy finished(check.data(), &UpdateCheck::finished);
        QVERIFY(received.wait(10000));
        QCOMPARE(m_checker->state().kind(), Kind::Checking);
        check->cancel();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(m_kinds, (QList<Kind> { Kind::Checking, Kind::Failed }));
        QCOMPARE(m_log.size(), 1);
        QVERIFY(m_log.first().startsWith(u"Update check failed: "_s));
        // The check object deletes itself some time after it has finished, which the QPointer
        // shows by turning null. Callers must not keep a plain pointer beyond that.
        QTRY_VERIFY(check.isNull());
    }

    void overlappingChecksEachPublishTheirOutcome()
    {
        int served = 0;
        m_server->setHandler([&served](const LoopbackHttpServer::Request &) {
            ++served;
            // The first answer comes late so that the second check usually ends first; the
            // assertions below hold in either order.
            LoopbackHttpServer::Response response { 200, "application/json",
                served == 1 ? feed("2.0") : feed("0.9"), {} };
            // Only the first answer is delayed, by 400 ms, while the second leaves at once.
            response.delay = std::chrono::milliseconds(served == 1 ? 400 : 0);
            return response;
        });

        QList<Kind> outcomeInFinishOrder;
        const Kind outcomes[] = { Kind::Available, Kind::UpToDate };
        // Both checks start before the event loop runs again, so they overlap. Each handler holds
        // its own copy of outcome.
        for (const Kind outcome : outcomes) {
            UpdateCheck *check = m_checker->check();
            connect(check, &UpdateCheck::finished, this, [this, &outcomeInFinishOrder, outcome] {
                // Compared inside the handler: when a check reports that it has finished, the
                // state must already be its own result and not that of the other check.
                QCOMPARE(m_checker->state().kind(), outcome);
                outcomeInFinishOrder << outcome;
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(outcomeInFinishOrder.size(), 2, 10000);
        // Checking appears twice although the state is already Checking when the second check
        // starts, so each start is announced. After that the two outcomes follow in the order in
        // which the checks finished.
        QCOMPARE(m_kinds,
            (QList<Kind> { Kind::Checking, Kind::Checking, outcomeInFinishOrder[0],
                outcomeInFinishOrder[1] }));
        QCOMPARE(m_server->requests().size(), 2);
    }

    // Goes through the four states without a download, calling openDownload() in each, before the
    // one state that has a link. The list of opened links is compared after all four, so a single
    // stray opening fails the test.
    void openDownloadOnlyWhenAvailable()
    {
        m_checker->openDownload(); // idle
        m_server->setResponse({ 200, "application/json", feed("1.2"), {} });
        runCheck();
        m_checker->openDownload(); // up to date
        m_server->setResponse({ 200, "text/html", "<html>", {} });
        runCheck();
        m_checker->openDownload(); // failed
        LoopbackHttpServer::Response silent;
        silent.behaviour = Behaviour::NeverAnswer;
        m_server->setResponse(silent);
        // The server does not answer, so the state stays Checking while openDownload() is called;
        // the check is cancelled afterwards to end the request.
        QPointer<UpdateCheck> pending = m_checker->check();
        m_checker->openDownload(); // checking
        pending->cancel();
        QCOMPARE(m_opened, QList<QUrl>());

        m_server->setResponse({ 200, "application/json", feed("1.3"), {} });
        runCheck();
        m_checker->openDownload();
        // The second call must open the link again, and the state compared below shows that
        // opening does not use up the offer.
        m_checker->openDownload();
        const QUrl link(u"https://example.com/q.zip"_s);
        QCOMPARE(m_opened, (QList<QUrl> { link, link }));
        QCOMPARE(m_checker->state(), UpdateChecker::State::available(release(u"1.3"_s)));
    }

private:
    // Starts a check and waits up to 10 seconds for its end. The spy is attached after check()
    // returns, which relies on finished being emitted later, from the event loop. On a timeout
    // only this helper returns; the test is marked as failed and its caller goes on.
    void runCheck()
    {
        UpdateCheck *check = m_checker->check();
        QSignalSpy finished(check, &UpdateCheck::finished);
        QVERIFY(finished.wait(10000));
    }

    // The kind of state after each change, in order; filled by the connection made in init() and
    // cleared there.
    QList<Kind> m_kinds;
};

// A core application without a GUI is enough, as the checks need only an event loop and the
// network.
QTEST_GUILESS_MAIN(tst_UpdateChecker)
#include "tst_UpdateChecker.moc"
