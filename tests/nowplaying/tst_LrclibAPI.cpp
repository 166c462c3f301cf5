/*
 * Runs LrclibAPI fetches against a local HTTP server and checks the request sent, the
 * LyricsStore::State made from each reply, and how a fetch ends. init() gives each test row its
 * own server and a new API object aimed at it. A test then sets the server's response, and
 * fetchInto() starts a fetch, runs the event loop until it has finished and copies the state out.
 * The response has to be set before the fetch starts. Transport failures and hostile replies are
 * followed by a second, good fetch, to show that a failure leaves the API usable.
 */
#include "nowplaying/Lyrics.h"
#include "support/HostileReplies.h"
#include "support/LoopbackHttpServer.h"

#include <QPointer>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using State = LyricsStore::State;
using Kind = State::Kind;
using Behaviour = LoopbackHttpServer::Behaviour;

namespace {

// Generous: the machine may be busy with many tests at once.
constexpr int waitMs = 20000;
// Small, so that hostile replies end quickly.
constexpr Platform::TransferLimits limits { 64 * 1024, std::chrono::milliseconds(400) };

// The default duration is one millisecond short of 216 s, so the expected duration=215 in the
// request rows shows that seconds are cut off, not rounded.
Track song(const QString &title = u"Song"_s, double durationMs = 215999)
{
    return Track {
        .title = title, .artist = u"Artist"_s, .album = u"Album"_s, .durationMs = durationMs
    };
}

LoopbackHttpServer::Response reply(
    int status, const QByteArray &body, const QByteArray &contentType = "application/json")
{
    return { .status = status, .contentType = contentType, .body = body };
}

// Runs one fetch to its end; `finishedCount` tells whether it ended exactly once.
void fetchInto(const LrclibAPI &api, const Track &track, State &out)
{
    // A QPointer turns null when the fetch is destroyed, which is how the last check here sees the
    // deletion without touching a dead object.
    QPointer<LrclibAPI::Fetch> fetch = api.fetch(track);
    int finishedCount = 0;
    // The connection is made after fetch() has returned, so this relies on a fetch never finishing
    // inside that call. A failure known at once, such as an unusable address, must still be told
    // later from the event loop, or the wait below would run out.
    QObject::connect(fetch, &LrclibAPI::Fetch::finished, fetch, [&](const State &state) {
        // The state is copied because the fetch, and whatever it holds, is gone by the time the
        // caller looks at it.
        out = state;
        ++finishedCount;
    });
    QTRY_VERIFY_WITH_TIMEOUT(finishedCount > 0, waitMs);
    QCOMPARE(finishedCount, 1);
    // Idle and Loading belong to the store's life before a result; a finished fetch may end only
    // as one of the other kinds.
    QCOMPARE(out.kind() == Kind::Idle || out.kind() == Kind::Loading, false);
    QTRY_VERIFY_WITH_TIMEOUT(fetch.isNull(), waitMs); // deletes itself once it has told
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with the suffix _data fills the table
// of rows for its namesake. Its init() and cleanup() surround each row, not just each slot.
class tst_LrclibAPI final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The server must listen before baseUrl() is asked for. Replacing m_api as well keeps an
        // address or transfer limits set by one row from reaching the next.
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->listen());
        m_api = LrclibAPI(m_server->baseUrl());
    }

    void cleanup() { m_server.reset(); }

    // Pins the constants that other tests lean on: a body may have 1024 * 1024 = 1048576 bytes,
    // and the normal deadline of 60 s is longer than waitMs, so tests of slow servers set a
    // shorter one.
    void defaults()
    {
        QCOMPARE(LrclibAPI::defaultBaseAddress, u"https://lrclib.net");
        QCOMPARE(LrclibAPI().baseAddress(), QUrl(u"https://lrclib.net"_s));
        QCOMPARE(LrclibAPI::transferDeadline, std::chrono::seconds(60));
        QCOMPARE(LrclibAPI::maximumBodyBytes, 1024 * 1024);
    }

    // Targets are the raw bytes on the request line, so these rows fix the parameter order and the
    // percent-encoding too, not just the decoded values.
    void request_data()
    {
        QTest::addColumn<Track>("track");
        QTest::addColumn<QByteArray>("target");

        QTest::newRow("plain") << song()
                               << QByteArray("/api/get?track_name=Song&artist_name=Artist"
                                             "&album_name=Album&duration=215");
        // The parameter stays in the query with an empty value instead of being left out, so the
        // query always has four items.
        Track noAlbum = song();
        noAlbum.album.clear();
        QTest::newRow("empty album sent empty")
            << noAlbum
            << QByteArray("/api/get?track_name=Song&artist_name=Artist"
                          "&album_name=&duration=215");
        // An unencoded & or # would end the title early, and a bare + is read as a space by many
        // form decoders. So + goes out as %2B and a space as %20.
        QTest::newRow("delimiters encoded")
            << song(u"A & B + C # D = E?/"_s)
            << QByteArray("/api/get?track_name=A%20%26%20B%20%2B%20C%20%23%20D%20%3D%20E%3F%2F"
                          "&artist_name=Artist&album_name=Album&duration=215");
        // The last character takes two UTF-16 units in the QString but must come out as one
        // four-byte UTF-8 sequence, F0 9F 8E B5, not as two encoded halves.
        QTest::newRow("non-ASCII as UTF-8")
            << song(u"Caf\u00e9 \u2615 \U0001F3B5"_s)
            << QByteArray("/api/get?track_name=Caf%C3%A9%20%E2%98%95%20%F0%9F%8E%B5"
                          "&artist_name=Artist&album_name=Album&duration=215");
        QTest::newRow("not trimmed, case kept")
            << song(u" MiXeD\t"_s)
            << QByteArray("/api/get?track_name=%20MiXeD%09"
                          "&artist_name=Artist&album_name=Album&duration=215");

        // Milliseconds become whole seconds by cutting towards zero: 999 gives 0, and -1500 gives
        // -1, not -2. Values that no 64-bit integer can hold need a rule of their own, since
        // converting them directly is undefined in C++: not a number gives 0, and anything too
        // large gives the highest value, 9223372036854775807.
        const auto durationRow = [](const char *name, double ms, const char *sent) {
            QTest::newRow(name) << song(u"S"_s, ms)
                                << QByteArray("/api/get?track_name=S&artist_name=Artist"
                                              "&album_name=Album&duration=")
                    + sent;
        };
        durationRow("duration 0", 0, "0");
        durationRow("duration 0.999 s", 999, "0");
        durationRow("duration 1 s", 1000, "1");
        durationRow("duration negative", -1500, "-1");
        durationRow("duration not a number", std::nan(""), "0");
        durationRow(
            "duration infinite", std::numeric_limits<double>::infinity(), "9223372036854775807");
        durationRow("duration beyond 64 bits", 1e300, "9223372036854775807");
    }

    void request()
    {
        QFETCH(Track, track);
        QFETCH(QByteArray, target);
        // A 404 ends the fetch as NotFound whatever its body, so an empty reply is enough when
        // only the request matters.
        m_server->setResponse(reply(404, {}));
        State state;
        fetchInto(m_api, track, state);
        // Exactly one request also shows that a 404 is not tried again.
        QCOMPARE(m_server->requests().size(), 1);
        const LoopbackHttpServer::Request &request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, target);
        QCOMPARE(request.header("User-Agent"),
            QByteArray("Quillhaven v0.1 (https://github.com/quillhaven/quillhaven)"));

        // What the service decodes is exactly what the track holds.
        const QUrlQuery query(request.url());
        // Decoding the query again guards against a target that matches the expected bytes while
        // those bytes themselves stand for another title. The duration's value is left to the
        // comparison of the whole target above.
        const auto items = query.queryItems(QUrl::FullyDecoded);
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[0], qMakePair(u"track_name"_s, track.title));
        QCOMPARE(items[1], qMakePair(u"artist_name"_s, track.artist));
        QCOMPARE(items[2], qMakePair(u"album_name"_s, track.album));
        QCOMPARE(items[3].first, u"duration"_s);
    }

    // The rows follow the order of decisions: 404 settles the result alone; otherwise the body
    // must be one JSON object whose two lyrics keys hold strings or null; then non-empty synced
    // text is preferred to plain text.
    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("plain"); // the plain text, or the first line's text

        const QByteArray synced = R"({"syncedLyrics":"[00:01.00]one\n[00:02.00]two"})";
        const QByteArray json = "application/json";
        const QByteArray html = "<html><body>Oops</body></html>";

        QTest::newRow("404 empty") << 404 << QByteArray() << json << Kind::NotFound << QString();
        // The body holds good lyrics, yet the status wins. The same body with status 500 further
        // down is Loaded.
        QTest::newRow("404 with lyrics") << 404 << synced << json << Kind::NotFound << QString();
        QTest::newRow("404 html") << 404 << html << QByteArray("text/html") << Kind::NotFound
                                  << QString();

        QTest::newRow("200 synced") << 200 << synced << json << Kind::Loaded << u"one"_s;
        QTest::newRow("200 synced wins over plain")
            << 200 << QByteArray(R"({"plainLyrics":"p","syncedLyrics":"[00:03]s"})") << json
            << Kind::Loaded << u"s"_s;
        // An empty string counts as no synced lyrics, just like null in the next row, so the plain
        // text is used.
        QTest::newRow("200 empty synced, plain")
            << 200 << QByteArray(R"({"syncedLyrics":"","plainLyrics":"words"})") << json
            << Kind::Plain << u"words"_s;
        QTest::newRow("200 null synced, plain")
            << 200 << QByteArray(R"({"syncedLyrics":null,"plainLyrics":"words"})") << json
            << Kind::Plain << u"words"_s;
        // The raw string holds JSON escapes, which the parser turns into real line ends. Leading
        // blanks, the carriage return and the trailing newline must all survive, so nothing may
        // trim or normalise plain text.
        QTest::newRow("200 plain kept exactly")
            << 200 << QByteArray(R"({"plainLyrics":"  one\r\ntwo\n "})") << json << Kind::Plain
            << u"  one\r\ntwo\n "_s;
        // The choice between the keys is made before the tags are read. Text without a single time
        // tag is still chosen because it isn't empty, gives no lines, and ends as NotFound with no
        // way back to the plain text. One blank does the same in the next row.
        QTest::newRow("200 synced without tags beats plain")
            << 200 << QByteArray(R"({"syncedLyrics":"no tags here","plainLyrics":"p"})") << json
            << Kind::NotFound << QString();
        QTest::newRow("200 blank synced beats plain")
            << 200 << QByteArray(R"({"syncedLyrics":" ","plainLyrics":"p"})") << json
            << Kind::NotFound << QString();
        QTest::newRow("200 no keys")
            << 200 << QByteArray("{}") << json << Kind::NotFound << QString();
        QTest::newRow("200 both null")
            << 200 << QByteArray(R"({"syncedLyrics":null,"plainLyrics":null})") << json
            << Kind::NotFound << QString();
        QTest::newRow("200 both empty")
            << 200 << QByteArray(R"({"syncedLyrics":"","plainLyrics":""})") << json
            << Kind::NotFound << QString();
        QTest::newRow("200 other keys ignored")
            << 200
            << QByteArray(R"({"id":7,"instrumental":false,"duration":215.0,"plainLyrics":"p"})")
            << json << Kind::Plain << u"p"_s;
        // Keys are matched by exact case, so neither SyncedLyrics nor plainlyrics is seen and the
        // correctly spelled plainLyrics supplies the text.
        QTest::newRow("200 key in other case")
            << 200
            << QByteArray(R"({"SyncedLyrics":"[00:01]x","plainlyrics":"y","plainLyrics":"p"})")
            << json << Kind::Plain << u"p"_s;
        QTest::newRow("200 only keys in other case")
            << 200 << QByteArray(R"({"SyncedLyrics":"[00:01]x","PlainLyrics":"y"})") << json
            << Kind::NotFound << QString();
        QTest::newRow("200 synced a number")
            << 200 << QByteArray(R"({"syncedLyrics":12})") << json << Kind::Failed << QString();
        // Both keys are checked for type even when only one would be used: a wrong type in
        // plainLyrics fails a reply whose synced lyrics are fine.
        QTest::newRow("200 plain not a string beside good synced")
            << 200 << QByteArray(R"({"syncedLyrics":"[00:01]x","plainLyrics":false})") << json
            << Kind::Failed << QString();
        QTest::newRow("200 synced an object")
            << 200 << QByteArray(R"({"syncedLyrics":{"text":"[00:01]x"}})") << json << Kind::Failed
            << QString();
        QTest::newRow("200 plain an array")
            << 200 << QByteArray(R"({"plainLyrics":["x"]})") << json << Kind::Failed << QString();
        QTest::newRow("200 content type ignored")
            << 200 << QByteArray(R"({"plainLyrics":"p"})") << QByteArray("text/plain")
            << Kind::Plain << u"p"_s;

        // Other error statuses are read just like 200: an empty object means NotFound, lyrics are
        // accepted, and only a body that can't be parsed fails.
        QTest::newRow("500 no keys")
            << 500 << QByteArray("{}") << json << Kind::NotFound << QString();
        QTest::newRow("500 with lyrics") << 500 << synced << json << Kind::Loaded << u"one"_s;
        QTest::newRow("500 html") << 500 << html << QByteArray("text/html") << Kind::Failed
                                  << QString();
        QTest::newRow("400 with plain")
            << 400 << QByteArray(R"({"plainLyrics":"p"})") << json << Kind::Plain << u"p"_s;
        // An empty body is not a JSON document, so this fails, unlike the empty 404 above.
        QTest::newRow("503 empty") << 503 << QByteArray() << json << Kind::Failed << QString();

        QTest::newRow("200 html") << 200 << html << QByteArray("text/html") << Kind::Failed
                                  << QString();
        QTest::newRow("200 empty body") << 200 << QByteArray() << json << Kind::Failed << QString();
        QTest::newRow("200 array")
            << 200 << QByteArray(R"([{"plainLyrics":"p"}])") << json << Kind::Failed << QString();
        QTest::newRow("200 bare string")
            << 200 << QByteArray("\"p\"") << json << Kind::Failed << QString();
        QTest::newRow("200 null document")
            << 200 << QByteArray("null") << json << Kind::Failed << QString();
        // The transfer itself is complete here and only the JSON stops early, so it is the parser
        // that must refuse it. A body cut off in transit is tested in transportFailures().
        QTest::newRow("200 truncated document")
            << 200 << QByteArray("{\"plainLyrics\":\"cut sh") << json << Kind::Failed << QString();
        QTest::newRow("200 two documents")
            << 200 << QByteArray(R"({"plainLyrics":"a"}{"plainLyrics":"b"})") << json
            << Kind::Failed << QString();
        // 100000 bytes is well below the 1048576 allowed, so the size limit doesn't end this one;
        // the parser has to refuse the nesting without running out of stack.
        QTest::newRow("200 deeply nested")
            << 200 << QByteArray(100000, '[') << json << Kind::Failed << QString();
        // The byte E9 followed by a quote is not valid UTF-8, and it must fail the reply rather
        // than turn into a replacement character.
        QTest::newRow("200 Latin-1 bytes") << 200 << QByteArray("{\"plainLyrics\":\"caf\xe9\"}")
                                           << json << Kind::Failed << QString();

        // FF FE marks little-endian UTF-16, the order in which utf16() yields its units on a
        // little-endian host. The length is doubled because append() counts bytes and each unit
        // has two.
        QByteArray utf16("\xff\xfe");
        const QString utf16Text = u"{\"plainLyrics\":\"caf\u00e9\"}"_s;
        utf16.append(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2);
        QTest::newRow("200 UTF-16 with byte-order mark")
            << 200 << utf16 << json << Kind::Plain << u"caf\u00e9"_s;
        QTest::newRow("200 UTF-8 with byte-order mark")
            << 200 << QByteArray("\xef\xbb\xbf{\"plainLyrics\":\"p\"}") << json << Kind::Plain
            << u"p"_s;
    }

    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(Kind, kind);
        QFETCH(QString, plain);
        m_server->setResponse(reply(status, body, contentType));
        State state;
        fetchInto(m_api, song(), state);
        QCOMPARE(state.kind(), kind);
        // The column `plain` has two meanings: the whole text for Plain, and the text of the first
        // line for Loaded. For the other kinds it is empty and not compared.
        if (kind == Kind::Plain)
            QCOMPARE(state.plainText(), plain);
        if (kind == Kind::Loaded)
            QCOMPARE(state.lines().first().text(), plain);
        else
            QVERIFY(state.lines().isEmpty());
    }

    // In these rows the transfer itself goes wrong, so the status and the bytes received must not
    // decide the result.
    void transportFailures_data()
    {
        QTest::addColumn<LoopbackHttpServer::Response>("response");
        LoopbackHttpServer::Response dropped;
        dropped.behaviour = Behaviour::DropConnection;
        LoopbackHttpServer::Response truncated
            = reply(200, R"({"plainLyrics":"the whole text, cut short by the server"})");
        truncated.behaviour = Behaviour::TruncateBody;
        // A complete 404 is NotFound, but one whose body is cut short must be Failed: the broken
        // transfer outranks the status.
        LoopbackHttpServer::Response truncated404 = reply(404, "page not found, cut short");
        truncated404.behaviour = Behaviour::TruncateBody;
        // The target begins with the same path and the server gives this response to each request,
        // so the redirects never reach an end and the client has to give up by itself.
        LoopbackHttpServer::Response loop = reply(302, {}, {});
        loop.headers = { { "Location", "/api/get?again" } };
        QTest::newRow("dropped connection") << dropped;
        QTest::newRow("body cut short") << truncated;
        QTest::newRow("404 cut short") << truncated404;
        QTest::newRow("redirect loop") << loop;
    }

    void transportFailures()
    {
        QFETCH(LoopbackHttpServer::Response, response);
        m_server->setResponse(response);
        failsThenFetchesTheNext();
    }

    void followsRedirect()
    {
        // The first request carries the query and is sent on; the second asks for /elsewhere,
        // which doesn't match the prefix, and gets the lyrics. The Location is relative, so it
        // must be resolved against the address of the first request.
        m_server->setHandler([](const LoopbackHttpServer::Request &request) {
            if (request.target.startsWith("/api/get?")) {
                LoopbackHttpServer::Response moved = reply(301, {}, {});
                moved.headers = { { "Location", "/elsewhere" } };
                return moved;
            }
            return reply(200, R"({"plainLyrics":"moved"})");
        });
        State state;
        fetchInto(m_api, song(), state);
        QCOMPARE(state, State::plain(u"moved"_s));
    }

    void refusedConnection()
    {
        // Listening without a port number lets the system pick a free one. Closing the socket then
        // leaves a port where nothing listens, so the connection is refused at once instead of
        // timing out.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        m_api.setBaseAddress(QUrl(u"http://127.0.0.1:%1"_s.arg(port)));
        State state;
        fetchInto(m_api, song(), state);
        QCOMPARE(state.kind(), Kind::Failed);
    }

    void noAddress()
    {
        // Without scheme or host there is nowhere to connect to, yet the failure must arrive
        // through the finished signal like any other, which is what fetchInto() waits for.
        m_api.setBaseAddress(QUrl(u"relative/only"_s));
        State state;
        fetchInto(m_api, song(), state);
        QCOMPARE(state.kind(), Kind::Failed);
    }

    void timeout()
    {
        // Only the deadline is shortened; the body limit stays as it is by default. With the
        // normal 60 s, fetchInto() would give up after its 20 s before the fetch ended.
        m_api.setTransferLimits(Platform::TransferLimits {
            LrclibAPI::maximumBodyBytes, std::chrono::milliseconds(300) });
        LoopbackHttpServer::Response silent;
        silent.behaviour = Behaviour::NeverAnswer;
        m_server->setResponse(silent);
        State state;
        fetchInto(m_api, song(), state);
        QCOMPARE(state.kind(), Kind::Failed);
        // A timeout must not lead to a second attempt.
        QCOMPARE(m_server->requests().size(), 1);
    }

    void cancelMidTransfer()
    {
        LoopbackHttpServer::Response silent;
        silent.behaviour = Behaviour::NeverAnswer;
        m_server->setResponse(silent);
        QPointer<LrclibAPI::Fetch> fetch = m_api.fetch(song());
        QList<State> results;
        connect(fetch, &LrclibAPI::Fetch::finished, this,
            [&](const State &state) { results.append(state); });
        // Waiting until the server has the request makes sure that the cancellation meets a
        // transfer under way, not one still to be sent.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, waitMs);
        QVERIFY(!fetch->isFinished());

        // No event loop runs between this call and the checks after it, so they show that cancel()
        // tells its Failed state before it returns. The fetch is still alive then, which allows
        // the second cancel(), and that one must tell nothing.
        fetch->cancel();
        QVERIFY(fetch->isCancelled());
        QCOMPARE(results, QList<State> { State::failed() });
        fetch->cancel();
        QCOMPARE(results.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(fetch.isNull(), waitMs);
    }

    void cancelAfterEnd()
    {
        m_server->setResponse(reply(200, R"({"plainLyrics":"done"})"));
        QPointer<LrclibAPI::Fetch> fetch = m_api.fetch(song());
        int finished = 0;
        connect(fetch, &LrclibAPI::Fetch::finished, this, [&] {
            ++finished;
            // Cancelling from inside the finished handler is the earliest moment after the end. It
            // must neither replace the result nor emit the signal again.
            fetch->cancel(); // a late cancellation changes nothing
        });
        QTRY_COMPARE_WITH_TIMEOUT(finished, 1, waitMs);
        // The fetch may or may not be deleted by now, depending on how far the event loop has run,
        // so both cases are accepted.
        QVERIFY(fetch.isNull() || fetch->result() == State::plain(u"done"_s));
        QTRY_VERIFY_WITH_TIMEOUT(fetch.isNull(), waitMs);
        QCOMPARE(finished, 1);
    }

    void https()
    {
        LoopbackHttpServer tls;
        QVERIFY(tls.listenTls());
        // The certificate must be trusted before the fetch starts, or the TLS handshake would fail
        // and the state would be Failed.
        tls.trustCertificate();
        tls.setResponse(reply(200, R"({"syncedLyrics":"[00:01.50]secure"})"));
        m_api.setBaseAddress(tls.baseUrl());
        State state;
        fetchInto(m_api, song(), state);
        QCOMPARE(state.kind(), Kind::Loaded);
        QCOMPARE(state.lines().size(), 1);
        QCOMPARE(state.lines().first().time(), 1.5);
        // The separate TLS server has to be the one that was asked, not m_server, which is running
        // as well.
        QCOMPARE(tls.requests().size(), 1);
    }

    void largeReplies()
    {
        // Hundreds of kilobytes of lyrics are still lyrics, up to the ceiling.
        const QByteArray line = "[01:02.03]a line of some fifty characters or thereabouts\\n";
        const QByteArray head = "{\"syncedLyrics\":\"";
        const QByteArray tail = "\"}";
        // With 17 bytes of head, 2 of tail and 58 per line, (1048576 - 19) / 58 gives 18078 whole
        // lines. The document then has 1048543 bytes, and 33 blanks fill it up to exactly the
        // limit.
        const qsizetype lineCount
            = (LrclibAPI::maximumBodyBytes - head.size() - tail.size()) / line.size();
        // Blanks after the document are still JSON.
        const QByteArray whole = head + line.repeated(lineCount) + tail;
        m_server->setResponse(reply(200, whole.leftJustified(LrclibAPI::maximumBodyBytes, ' ')));
        State state;
        fetchInto(m_api, song(), state);
        QCOMPARE(state.kind(), Kind::Loaded);
        // Every line has the same time, so this also shows that equal times are not merged and
        // that the newline after the last line adds no line.
        QCOMPARE(state.lines().size(), lineCount);

        // A byte more is not read.
        m_server->setResponse(
            reply(200, whole.leftJustified(LrclibAPI::maximumBodyBytes + 1, ' ')));
        fetchInto(m_api, song(), state);
        QCOMPARE(state.kind(), Kind::Failed);

        m_server->setResponse(reply(200, R"({"plainLyrics":"small"})"));
        fetchInto(m_api, song(), state);
        QCOMPARE(state, State::plain(u"small"_s));
    }

    void hostileReplies_data()
    {
        QTest::addColumn<LoopbackHttpServer::Response>("response");
        // The leading :: is needed because the slot of the same name hides the free function
        // inside this class. The rows are built from the same limits that the test sets on the
        // API.
        for (const HostileReply &row : ::hostileReplies(
                 limits.maximumBodyBytes, limits.deadline, R"({"plainLyrics":"words"})"))
            QTest::newRow(row.name) << row.response;
    }

    // Each ends failed, soon, without the whole body in memory; the next fetch works.
    void hostileReplies()
    {
        QFETCH(LoopbackHttpServer::Response, response);
        m_api.setTransferLimits(limits);
        m_server->setResponse(response);
        failsThenFetchesTheNext();
    }

    void anyStatusButNotFoundReadsTheBody_data()
    {
        QTest::addColumn<int>("status");
        for (const int status : statusesWithBody())
            QTest::addRow("%d", status) << status;
    }

    void anyStatusButNotFoundReadsTheBody()
    {
        QFETCH(int, status);
        m_server->setResponse(reply(status, R"({"plainLyrics":"words"})"));
        State state;
        fetchInto(m_api, song(), state);
        // The expected state is worked out from the status, so the list of statuses may contain
        // 404 without breaking the test.
        QCOMPARE(state, status == 404 ? State::notFound() : State::plain(u"words"_s));
    }

    void concurrentFetches()
    {
        // The title decides both the text and the delay of a reply, so each result can be traced
        // back to its fetch. The handler must be set before the first fetch.
        m_server->setHandler([](const LoopbackHttpServer::Request &request) {
            const QString title = QUrlQuery(request.url()).queryItemValue(u"track_name"_s);
            LoopbackHttpServer::Response response
                = reply(200, "{\"plainLyrics\":\"" + title.toUtf8() + "\"}");
            response.delay = std::chrono::milliseconds(title == u"slow"_s ? 300 : 0);
            return response;
        });
        QList<State> results;
        for (const QString &title : { u"slow"_s, u"fast"_s }) {
            connect(
                m_api.fetch(song(title)), &LrclibAPI::Fetch::finished, this,
                [&](const State &state) { results.append(state); });
        }
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, waitMs);
        // "slow" is started first but answered 300 ms later, so the order fast, slow shows that
        // fetches run side by side and that neither cancels nor holds up the other.
        QCOMPARE(results, (QList<State> { State::plain(u"fast"_s), State::plain(u"slow"_s) }));
    }

private:
    // The reply served now fails the fetch, and the next request is not disturbed by it.
    void failsThenFetchesTheNext()
    {
        State state;
        fetchInto(m_api, song(), state);
        QCOMPARE(state.kind(), Kind::Failed);
        // The reply is exchanged only after the failed fetch has ended, so the good one can't
        // reach the wrong fetch. Both go through the same m_api, which must keep no trace of the
        // failure.
        m_server->setResponse(reply(200, R"({"plainLyrics":"next"})"));
        fetchInto(m_api, song(u"Next"_s), state);
        QCOMPARE(state, State::plain(u"next"_s));
    }

    std::unique_ptr<LoopbackHttpServer> m_server;
    // Starts out with the public default address; init() points it at the local server before any
    // test fetches.
    LrclibAPI m_api;
};

// Sets up an application object without a GUI, which the network classes and the event loop need.
QTEST_GUILESS_MAIN(tst_LrclibAPI)
#include "tst_LrclibAPI.moc"
