/*
 * Checks how player answers become snapshots and how failures are reported. The parsing tests feed
 * text straight into parseReply() from a table, while the others call snapshot(), isRunning() and
 * playPause() against a fake player. init() creates that player without launching it, so a test
 * starts with none running and calls launch() itself. A missing snapshot can mean no player, no
 * track or a failed call, and m_log tells the failures from the quiet cases.
 */
#include "nowplaying/NowPlaying.h"
#include "platform/SystemLog.h"
#include "support/FakeSpotifyPlayer.h"

#include <QElapsedTimer>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Joins fields with U+001F, the same character the script builds as ASCII character 31. A full
// reply has seven: title, artist, album, duration, artwork, position and state.
QString reply(const QStringList &fields)
{
    return fields.join(QChar(0x1F));
}

} // namespace

// The bridge against a fake client on a private session bus, and its reply parsing.
class tst_SpotifyBridge final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_log.clear();
        Platform::setSystemLogSink([this](const QString &line) { m_log.append(line); });
        m_player = std::make_unique<FakeSpotifyPlayer>();
    }

    void cleanup()
    {
        m_player.reset();
        Platform::setSystemLogSink({});
    }

    void scriptsAreSentByteForByte()
    {
        const QByteArray readOut = SpotifyBridge::readOutScript().toUtf8();
        // Size and line count guard the parts of the script that the fragments below do not quote.
        // Any edit that changes its length must change this number too.
        QCOMPARE(readOut.size(), 556);
        QCOMPARE(readOut.count('\n'), 14);
        QVERIFY(!readOut.endsWith('\n'));
        QVERIFY(!readOut.contains('\t'));
        QVERIFY(readOut.startsWith("tell application \"Spotify\"\n    if it is running then\n"));
        QVERIFY(readOut.contains("\n        set sep to (ASCII character 31)\n"));
        // This order is the one parseReply() relies on, since the fields carry no names.
        QVERIFY(readOut.contains("\n        return tName & sep & tArtist & sep & tAlbum & sep & "
                                 "tDur & sep & tArt & sep & tPos & sep & tState\n"));
        // With no player running the script returns an empty string, which parseReply() turns into
        // no snapshot.
        QVERIFY(readOut.endsWith("\n    else\n        return \"\"\n    end if\nend tell"));

        QCOMPARE(SpotifyBridge::playPauseScript().toUtf8(),
            QByteArray("tell application \"Spotify\" to playpause"));
    }

    void parseReply_data()
    {
        // Optional, so that an absent reply and an empty one can be separate rows.
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<bool>("hasSnapshot");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("album");
        QTest::addColumn<double>("durationMs");
        QTest::addColumn<std::optional<QString>>("artwork");
        QTest::addColumn<double>("positionSec");
        QTest::addColumn<bool>("isPlaying");

        // The expected names are copied from the input fields, so each row made here also demands
        // that they come back unchanged.
        const auto row = [](const char *name, const QStringList &fields, double duration,
                             std::optional<QString> artwork, double position, bool playing) {
            QTest::newRow(name) << std::optional(reply(fields)) << true << fields.value(0)
                                << fields.value(1) << fields.value(2) << duration << artwork
                                << position << playing;
        };
        // The values after false only fill the columns; parseReply() returns before it fetches
        // them.
        const auto none = [](const char *name, std::optional<QString> text) {
            QTest::newRow(name) << text << false << QString() << QString() << QString() << 0.0
                                << std::optional<QString>() << 0.0 << false;
        };
        // Takes the position before the state and artwork so that these two can be left out, but
        // places the artwork ahead of the position as the reply does.
        const auto fields
            = [](const QString &duration, const QString &position,
                  const QString &state = u"playing"_s, const QString &art = QString()) {
                  return QStringList { u"Title"_s, u"Artist"_s, u"Album"_s, duration, art, position,
                      state };
              };
        const double inf = std::numeric_limits<double>::infinity();

        // A comma counts as a decimal point in the position only: "12,5" gives 12.5, while the
        // duration "1,5" in the next row gives 0.
        row("comma position, empty artwork", fields(u"500"_s, u"12,5"_s), 500, {}, 12.5, true);
        row("comma duration is not a number", fields(u"1,5"_s, u"1"_s), 0, {}, 1, true);
        row("point duration", fields(u"1.5"_s, u"1"_s), 1.5, {}, 1, true);
        row("empty position", fields(u"500"_s, QString()), 500, {}, 0, true);
        row("text position", fields(u"500"_s, u"soon"_s), 500, {}, 0, true);
        // One comma is a decimal point, but two leave no valid number, so the position falls back
        // to 0 and the snapshot is kept.
        row("two commas in position", fields(u"500"_s, u"1,2,3"_s), 500, {}, 0, true);
        row("empty duration", fields(QString(), u"3"_s), 0, {}, 3, true);
        // Numbers are not trimmed: a blank on either side makes the text invalid and the value 0.
        row("leading blank", fields(u" 500"_s, u" 3"_s), 0, {}, 0, true);
        row("trailing blank", fields(u"500 "_s, u"3 "_s), 0, {}, 0, true);
        row("sign and exponent", fields(u"+2.5e3"_s, u"-1E-1"_s), 2500, {}, -0.1, true);
        // Hexadecimal text counts as a number: 0x1p4 is 1 times 2 to the power 4, and 0x10 is 16
        // as well.
        row("hexadecimal", fields(u"0x1p4"_s, u"0x10"_s), 16, {}, 16, true);
        row("infinity", fields(u"inf"_s, u"-Infinity"_s), inf, {}, -inf, true);
        // An Arabic-Indic five and a fullwidth one are digits in Unicode but are not accepted
        // here, so both values are 0.
        row("non-ASCII digits", fields(u"\u0665"_s, u"\uFF11"_s), 0, {}, 0, true);
        row("paused", fields(u"1"_s, u"1"_s, u"paused"_s), 1, {}, 1, false);
        row("stopped", fields(u"1"_s, u"1"_s, u"stopped"_s), 1, {}, 1, false);
        // Only the exact lower-case word "playing" counts as playing; another case or an added
        // blank means not playing.
        row("capital Playing", fields(u"1"_s, u"1"_s, u"Playing"_s), 1, {}, 1, false);
        row("playing with blank", fields(u"1"_s, u"1"_s, u"playing "_s), 1, {}, 1, false);
        // Only an empty artwork field means no artwork. A single blank is kept as it is.
        row("blank artwork is a link", fields(u"1"_s, u"1"_s, u"playing"_s, u" "_s), 1, u" "_s, 1,
            true);
        row("artwork link", fields(u"1"_s, u"1"_s, u"playing"_s, u"https://i.scdn.co/image/a"_s), 1,
            u"https://i.scdn.co/image/a"_s, 1, true);
        row("fields are not trimmed",
            { u" Title "_s, u"Artist "_s, QString(), u"1"_s, QString(), u"1"_s, u"playing"_s }, 1,
            {}, 1, true);

        // A separator inside the title pushes the later fields one place on. "Album" is read as
        // the duration and gives 0, "500" becomes the artwork, the empty field gives position 0,
        // and "12" as the state means not playing. The eighth field is ignored.
        QTest::newRow("eight fields shift after the title")
            << std::optional(reply({ u"Ti"_s, u"tle"_s, u"Artist"_s, u"Album"_s, u"500"_s,
                   QString(), u"12"_s, u"playing"_s }))
            << true << u"Ti"_s << u"tle"_s << u"Artist"_s << 0.0 << std::optional(u"500"_s) << 0.0
            << false;

        none("absent reply", std::nullopt);
        none("empty reply", QString());
        none("six fields", reply({ u"T"_s, u"A"_s, u"B"_s, u"1"_s, QString(), u"1"_s }));
        // Five separators make six empty fields, one fewer than a snapshot needs.
        none("only separators", QString(5, QChar(0x1F)));
    }

    void parseReply()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(bool, hasSnapshot);

        const std::optional<SpotifyBridge::Snapshot> snapshot = SpotifyBridge::parseReply(text);
        QCOMPARE(snapshot.has_value(), hasSnapshot);
        // Nothing is left to compare without a snapshot, and dereferencing it would be undefined.
        if (!snapshot)
            return;
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(QString, album);
        QFETCH(double, durationMs);
        QFETCH(std::optional<QString>, artwork);
        QFETCH(double, positionSec);
        QFETCH(bool, isPlaying);
        QCOMPARE(snapshot->track.title, title);
        QCOMPARE(snapshot->track.artist, artist);
        QCOMPARE(snapshot->track.album, album);
        QCOMPARE(snapshot->track.durationMs, durationMs);
        QCOMPARE(snapshot->track.artworkURL, artwork);
        QCOMPARE(snapshot->positionSec, positionSec);
        QCOMPARE(snapshot->isPlaying, isPlaying);
    }

    void notANumberIsKept()
    {
        // "nan" is accepted as a number in either case and passed on, unlike text such as "soon",
        // which becomes 0. The check uses std::isnan because NaN is not equal to itself.
        const auto snapshot = SpotifyBridge::parseReply(
            reply({ u"T"_s, u"A"_s, u"B"_s, u"nan"_s, QString(), u"NaN"_s, u"paused"_s }));
        QVERIFY(snapshot);
        QVERIFY(std::isnan(snapshot->track.durationMs));
        QVERIFY(std::isnan(snapshot->positionSec));
    }

    void snapshotOfThePlayingTrack()
    {
        QVERIFY(m_player->launch());
        // Two artists go in and only the first is expected back. The cover link is expected with
        // its host and path changed.
        m_player->setTrack({ u"Song"_s, { u"Band"_s, u"Guest"_s }, u"LP"_s, 215000,
            u"https://open.spotify.com/image/ab67616d"_s });
        m_player->setPlaybackStatus(u"Playing"_s);
        m_player->setPositionUs(12'500'000);

        QVERIFY(SpotifyBridge::isRunning());
        const SpotifyBridge::Snapshot expected { Track { u"Song"_s, u"Band"_s, u"LP"_s, 215000,
                                                     u"https://i.scdn.co/image/ab67616d"_s },
            true, 12.5 };
        QCOMPARE(SpotifyBridge::snapshot(), std::optional(expected));
        QCOMPARE(m_log, QStringList());
    }

    void playerNotRunning()
    {
        QVERIFY(!SpotifyBridge::isRunning());
        // A player that is not running is an ordinary state for snapshot(), so nothing is logged.
        QCOMPARE(SpotifyBridge::snapshot(), std::nullopt);
        QCOMPARE(m_log, QStringList());

        QVERIFY(m_player->launch());
        QVERIFY(SpotifyBridge::isRunning());
        m_player->quit();
        QVERIFY(!SpotifyBridge::isRunning());
    }

    void playerWithoutCurrentTrack()
    {
        QVERIFY(m_player->launch());
        // The player runs but has no track, and the result is the same quiet nullopt as without a
        // player. A caller needs isRunning() to tell the two apart.
        m_player->setMetadata({});
        QCOMPARE(SpotifyBridge::snapshot(), std::nullopt);
        QCOMPARE(m_log, QStringList());
    }

    void playPauseReachesThePlayer()
    {
        QVERIFY(m_player->launch());
        m_player->setPlaybackStatus(u"Paused"_s);
        SpotifyBridge::playPause();
        // Checked without waiting: the player has handled the command by the time playPause()
        // returns.
        QCOMPARE(m_player->playPauseCalls(), 1);
        QCOMPARE(m_player->playbackStatus(), u"Playing"_s);
        SpotifyBridge::playPause();
        QCOMPARE(m_player->playbackStatus(), u"Paused"_s);
        QCOMPARE(m_log, QStringList());
    }

    void playPauseWithoutPlayerIsLogged()
    {
        // Unlike snapshot(), the command logs a missing player. ServiceUnknown is the bus's error
        // for a name nobody owns; the text after it is the bus's own and is not compared.
        SpotifyBridge::playPause();
        QCOMPARE(m_log.size(), 1);
        QVERIFY2(m_log.first().startsWith(
                     u"Spotify AppleScript error: org.freedesktop.DBus.Error.ServiceUnknown: "_s),
            qPrintable(m_log.first()));
    }

    void playerAnsweringWithAnError()
    {
        QVERIFY(m_player->launch());
        // With a track set, the missing snapshot below can only be due to the error answer.
        m_player->setTrack({ u"Song"_s, { u"Band"_s } });
        m_player->setAnswer(FakeSpotifyPlayer::Answer::WithError);
        QCOMPARE(SpotifyBridge::snapshot(), std::nullopt);
        QCOMPARE(m_log,
            QStringList { u"Spotify AppleScript error: org.freedesktop.DBus.Error.Failed: "
                          u"The player is not itself"_s });
    }

    void hungPlayerIsGivenUpAfterASecond()
    {
        QVERIFY(m_player->launch());
        m_player->setTrack({ u"Song"_s, { u"Band"_s } });
        m_player->setAnswer(FakeSpotifyPlayer::Answer::Never);

        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(SpotifyBridge::snapshot(), std::nullopt);
        // The lower bound shows that the call really waited for an answer, with 100 ms of slack
        // below the full second.
        QVERIFY(elapsed.elapsed() >= 900);
        QVERIFY2(elapsed.elapsed() < 10000, "the call must not wait for the bus's own time-out");
        // One request was made and not repeated, so a hung player costs a single time-out per
        // snapshot.
        QCOMPARE(m_player->propertyReads(), 1);
        QCOMPARE(m_log.size(), 1);
        QVERIFY2(m_log.first().startsWith(
                     u"Spotify AppleScript error: org.freedesktop.DBus.Error.NoReply: "_s),
            qPrintable(m_log.first()));
    }

private:
    std::unique_ptr<FakeSpotifyPlayer> m_player;
    QStringList m_log;
};

QTEST_GUILESS_MAIN(tst_SpotifyBridge)
#include "tst_SpotifyBridge.moc"
