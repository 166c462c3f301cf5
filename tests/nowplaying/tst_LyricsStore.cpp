/*
 * Drives a LyricsStore against a local server and checks which states it passes through, when it
 * sends a request and which line is active at a position. The server's handler looks up each title
 * in m_replies at the moment of the request, so a test fills that table before calling load().
 * Each stateChanged signal appends the store's state to m_seen, so tests can compare the whole
 * history and not just the last state. Delays in the table decide the order in which replies
 * arrive.
 */
#include "nowplaying/Lyrics.h"
#include "support/LoopbackHttpServer.h"

#include <QHash>
#include <QTest>
#include <QUrlQuery>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using State = LyricsStore::State;
using Kind = State::Kind;

namespace {

// Generous: the machine may be busy with many tests at once.
constexpr int waitMs = 20000;

// Only the title varies, as the handler picks the reply by it. Duration and artwork are filled in
// so that a test can change them and still mean the same track.
Track track(const QString &title)
{
    return Track { .title = title,
        .artist = u"Artist"_s,
        .album = u"Album"_s,
        .durationMs = 180000,
        .artworkURL = u"https://i.example/a.jpg"_s };
}

// The text goes into the JSON unescaped, so titles used here must not contain quotes or
// backslashes.
QByteArray plainBody(const QString &text)
{
    return "{\"plainLyrics\":\"" + text.toUtf8() + "\"}";
}

} // namespace

class tst_LyricsStore final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->listen());
        m_replies.clear();
        // The answer to a title: its body, and how long the server waits before it.
        m_server->setHandler([this](const LoopbackHttpServer::Request &request) {
            const QString title = QUrlQuery(request.url()).queryItemValue(u"track_name"_s);
            // A title without an entry is answered at once with itself as plain lyrics, so simple
            // tests need no setup.
            const auto [body, delay] = m_replies.value(title, { plainBody(title), 0ms });
            LoopbackHttpServer::Response response;
            response.body = body;
            response.delay = delay;
            return response;
        });
        m_store = std::make_unique<LyricsStore>();
        m_store->api().setBaseAddress(m_server->baseUrl());
        m_seen.clear();
        // The signal carries no state, so it is read back from the store; the new state must
        // therefore be stored before the signal is emitted.
        connect(m_store.get(), &LyricsStore::stateChanged, this,
            [this] { m_seen.append(m_store->state()); });
    }

    void cleanup()
    {
        m_store.reset();
        m_server.reset();
    }

    void startsIdle()
    {
        QCOMPARE(m_store->state(), State::idle());
        QVERIFY(m_store->lines().isEmpty());
        QCOMPARE(m_store->activeIndex(0), std::nullopt);
    }

    void sameTrackRequestsOnce()
    {
        m_store->load(track(u"A"_s));
        // No event loop has run since load(), so Loading must be set and announced inside that
        // call.
        QCOMPARE(m_seen, QList<State> { State::loading() });
        QTRY_COMPARE_WITH_TIMEOUT(m_store->state(), State::plain(u"A"_s), waitMs);

        Track again = track(u"A"_s);
        // A different duration or artwork doesn't make another track, so neither load() may send a
        // request or notify. The second one, with the old values, would show if `again` had been
        // taken as new.
        again.durationMs = 1;
        again.artworkURL.reset();
        m_store->load(again);
        m_store->load(track(u"A"_s));
        QCOMPARE(m_seen, (QList<State> { State::loading(), State::plain(u"A"_s) }));
        QCOMPARE(m_server->requests().size(), 1);
    }

    void failedIsNotRetried()
    {
        m_replies.insert(u"A"_s, { "<html>busy</html>", 0ms });
        m_store->load(track(u"A"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_store->state(), State::failed(), waitMs);
        // From here on a new request would succeed, so a state that stays Failed shows that the
        // same track is not asked for again. The two states seen are Loading and Failed.
        m_replies.clear();
        m_store->load(track(u"A"_s));
        QCOMPARE(m_store->state(), State::failed());
        QCOMPARE(m_seen.size(), 2);
        QCOMPARE(m_server->requests().size(), 1);
    }

    void newerTrackWins()
    {
        // A answers first, so a leak of its result would show before B's.
        m_replies.insert(u"A"_s, { plainBody(u"A"_s), 100ms });
        m_replies.insert(u"B"_s, { plainBody(u"B"_s), 600ms });
        m_store->load(track(u"A"_s));
        // A's request must have reached the server before B is loaded, or there would be no older
        // fetch whose result could leak.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, waitMs);
        m_store->load(track(u"B"_s));
        // Loading is announced for B too, although the state already was Loading.
        QCOMPARE(m_seen, (QList<State> { State::loading(), State::loading() }));
        QTRY_COMPARE_WITH_TIMEOUT(m_store->state(), State::plain(u"B"_s), waitMs);
        QCOMPARE(
            m_seen, (QList<State> { State::loading(), State::loading(), State::plain(u"B"_s) }));
    }

    void clearDropsTheFetch()
    {
        m_replies.insert(u"A"_s, { plainBody(u"A"_s), 100ms });
        m_replies.insert(u"later"_s, { plainBody(u"later"_s), 600ms });
        m_store->load(track(u"A"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, waitMs);
        m_store->clear();
        QCOMPARE(m_store->state(), State::idle());

        // Outlast the time at which A would have answered.
        State later;
        // This fetch goes through the API directly and so leaves the store alone. Its 600 ms serve
        // as a clock: once it has ended, A's 100 ms are long over, and a result not dropped would
        // have changed the store.
        connect(m_store->api().fetch(track(u"later"_s)), &LrclibAPI::Fetch::finished, this,
            [&](const State &state) { later = state; });
        QTRY_COMPARE_WITH_TIMEOUT(later, State::plain(u"later"_s), waitMs);
        QCOMPARE(m_store->state(), State::idle());
        QCOMPARE(m_seen, (QList<State> { State::loading(), State::idle() }));
    }

    void clearThenSameTrackRequestsAgain()
    {
        m_store->load(track(u"A"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_store->state(), State::plain(u"A"_s), waitMs);
        m_store->clear();
        m_store->clear(); // every write notifies, also an equal one
        m_store->load(track(u"A"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_store->state(), State::plain(u"A"_s), waitMs);
        // clear() also forgets which track was loaded; otherwise the second load() of A would be
        // ignored, as in sameTrackRequestsOnce().
        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(m_seen,
            (QList<State> { State::loading(), State::plain(u"A"_s), State::idle(), State::idle(),
                State::loading(), State::plain(u"A"_s) }));
    }

    void storeGoneBeforeTheReply()
    {
        m_replies.insert(u"A"_s, { plainBody(u"A"_s), 100ms });
        m_store->load(track(u"A"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, waitMs);
        // A copy is taken because api() gives access to the store's own object, which is gone
        // after the reset. The copy must still be able to fetch while A's reply is outstanding.
        const LrclibAPI api = m_store->api();
        m_store.reset();
        State later;
        connect(api.fetch(track(u"B"_s)), &LrclibAPI::Fetch::finished, this,
            [&](const State &state) { later = state; });
        QTRY_COMPARE_WITH_TIMEOUT(later, State::plain(u"B"_s), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 2, waitMs);
    }

    void activeIndex_data()
    {
        QTest::addColumn<QByteArray>("synced");
        QTest::addColumn<double>("position");
        QTest::addColumn<int>("expected"); // -1: none

        // The doubled backslash puts the JSON escape \n into the body, which the parser turns into
        // a line end; a raw newline inside a JSON string would be invalid. The active line is the
        // last one whose time is not after the position in seconds, so 29.999 gives index 1 and
        // 30.0 gives 2.
        const QByteArray three = "[00:10.00]a\\n[00:20.00]b\\n[00:30.00]c";
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("before the first") << three << 9.99 << -1;
        QTest::newRow("at the first") << three << 10.0 << 0;
        QTest::newRow("between") << three << 15.0 << 0;
        QTest::newRow("at the second") << three << 20.0 << 1;
        QTest::newRow("just before the third") << three << 29.999 << 1;
        QTest::newRow("at the last") << three << 30.0 << 2;
        QTest::newRow("far after") << three << 1000.0 << 2;
        QTest::newRow("negative") << three << -1.0 << -1;
        // Comparisons with not a number are all false, so a search has to treat this case on
        // purpose to end with no line.
        QTest::newRow("not a number") << three << nan << -1;
        QTest::newRow("infinite") << three << inf << 2;
        QTest::newRow("minus infinite") << three << -inf << -1;
        // Of the two lines at 10 s the later one, index 1, is active, and it stays so until 20 s.
        const QByteArray equal = "[00:10]x\\n[00:10]y\\n[00:20]z";
        QTest::newRow("last of equal times") << equal << 10.0 << 1;
        QTest::newRow("between equal and next") << equal << 19.0 << 1;
        QTest::newRow("one line, before") << QByteArray("[00:05]only") << 4.0 << -1;
        QTest::newRow("one line, after") << QByteArray("[00:05]only") << 5.0 << 0;
    }

    void activeIndex()
    {
        QFETCH(QByteArray, synced);
        QFETCH(double, position);
        QFETCH(int, expected);
        m_replies.insert(u"S"_s, { "{\"syncedLyrics\":\"" + synced + "\"}", 0ms });
        m_store->load(track(u"S"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_store->state().kind(), Kind::Loaded, waitMs);
        const std::optional<qsizetype> index = m_store->activeIndex(position);
        // Presence is compared first, as -1 in the table stands for no line; the value is read
        // only when there is one.
        QCOMPARE(index.has_value(), expected >= 0);
        if (index)
            QCOMPARE(*index, qsizetype(expected));
    }

    void linesAreTheStoredList()
    {
        m_replies.insert(u"S"_s, { "{\"syncedLyrics\":\"[00:01]a\\n[00:02]b\"}", 0ms });
        m_store->load(track(u"S"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_store->state().kind(), Kind::Loaded, waitMs);
        QCOMPARE(m_store->lines().size(), 2);
        // Equal addresses show that lines() refers to the list inside the state instead of
        // building a new one. A copy then shares its data, so reading the lines often stays cheap.
        QCOMPARE(&m_store->lines(), &m_store->state().lines());
        const QList<LyricLine> copy = m_store->lines();
        QVERIFY(copy.isSharedWith(m_store->state().lines()));
    }

    void otherStatesHaveNoLines_data()
    {
        QTest::addColumn<QByteArray>("body"); // empty: stop while loading
        QTest::addColumn<Kind>("kind");
        QTest::newRow("loading") << QByteArray() << Kind::Loading;
        // A time tag inside plainLyrics is mere text and must not produce lines.
        QTest::newRow("plain") << QByteArray(R"({"plainLyrics":"[00:01]not synced"})")
                               << Kind::Plain;
        QTest::newRow("notFound") << QByteArray("{}") << Kind::NotFound;
        QTest::newRow("failed") << QByteArray("[]") << Kind::Failed;
    }

    void otherStatesHaveNoLines()
    {
        QFETCH(QByteArray, body);
        QFETCH(Kind, kind);
        // The 60 s delay is longer than waitMs, so the reply can't arrive while the Loading row is
        // being checked.
        m_replies.insert(u"S"_s, { body, body.isEmpty() ? 60000ms : 0ms });
        m_store->load(track(u"S"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_store->state().kind(), kind, waitMs);
        for (double position : { -1.0, 0.0, 1.0, 1e9, std::nan("") })
            QCOMPARE(m_store->activeIndex(position), std::nullopt);
        QVERIFY(m_store->lines().isEmpty());
        if (kind == Kind::Loading) {
            // Leaves Loading with the request still open and checks that Idle has no lines either.
            m_store->clear();
            QCOMPARE(m_store->state(), State::idle());
            QVERIFY(m_store->lines().isEmpty());
            QCOMPARE(m_store->activeIndex(5), std::nullopt);
        }
    }

private:
    std::unique_ptr<LoopbackHttpServer> m_server;
    // Declared after m_server, so it is also destroyed before it, in the same order as in
    // cleanup().
    std::unique_ptr<LyricsStore> m_store;
    // Title to body and delay; the handler reads it while the event loop runs, so a change applies
    // to requests that arrive afterwards.
    QHash<QString, std::pair<QByteArray, std::chrono::milliseconds>> m_replies;
    // One entry for each notification, equal ones included, since init() last cleared it.
    QList<State> m_seen;
};

QTEST_GUILESS_MAIN(tst_LyricsStore)
#include "tst_LyricsStore.moc"
