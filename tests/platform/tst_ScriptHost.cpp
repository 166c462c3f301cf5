/*
 * Checks that the two known script texts are answered from a player on D-Bus, here a fake one
 * whose metadata, status and position the tests set. runScript() gives back an optional text and
 * an optional error: the read-out yields one string of joined fields, play/pause yields no text,
 * and other sources yield an error. Tests launch the fake player before setting its state; those
 * without a launch check the answers when no player runs. The fake also counts property reads and
 * calls, which shows when it was left alone.
 */
#include "platform/RunningApplications.h"
#include "platform/ScriptHost.h"
#include "support/FakeSpotifyPlayer.h"

#include <QDBusObjectPath>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString readOut = Platform::readOutScript.toString();
const QString playPause = Platform::playPauseScript.toString();

// Joins with the unit separator, 0x1F. The read-out has seven fields in fixed order: title, first
// artist, album, length in milliseconds, cover link, position in seconds and status. An empty
// field keeps its separators, so those after it stay in place.
QString reply(const QStringList &fields)
{
    return fields.join(QChar(0x1F));
}

} // namespace

// The script host answering from the client's MPRIS interface on a private session bus.
class tst_ScriptHost final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The fake is only constructed here and does not count as running until a test calls launch().
    void init() { m_player = std::make_unique<FakeSpotifyPlayer>(); }
    void cleanup() { m_player.reset(); }

    void readOutAnswersFromMetadata_data()
    {
        QTest::addColumn<QVariantMap>("metadata");
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("positionUs");
        QTest::addColumn<QString>("expected");

        using Style = FakeSpotifyPlayer::Style;
        const auto meta
            = [](const FakeSpotifyPlayer::TrackInfo &track, Style style = Style::Client) {
                  return FakeSpotifyPlayer::metadataFor(track, style);
              };
        // Two artists, of which only the first is expected in the reply. The cover link is
        // expected with its host changed from open.spotify.com to i.scdn.co and the image id kept.
        const FakeSpotifyPlayer::TrackInfo song { u"Song"_s, { u"Band"_s, u"Guest"_s }, u"LP"_s,
            215000, u"https://open.spotify.com/image/ab67616d0000b273"_s };

        // The player gives its position in microseconds and the reply has seconds: 12'500'000
        // becomes 12.5, without trailing zeros.
        QTest::newRow("client types")
            << meta(song) << u"Playing"_s << qint64(12'500'000)
            << reply({ u"Song"_s, u"Band"_s, u"LP"_s, u"215000"_s,
                   u"https://i.scdn.co/image/ab67616d0000b273"_s, u"12.5"_s, u"playing"_s });
        QTest::newRow("standard types")
            << meta(song, Style::Standard) << u"Paused"_s << qint64(3'000'000)
            << reply({ u"Song"_s, u"Band"_s, u"LP"_s, u"215000"_s,
                   u"https://i.scdn.co/image/ab67616d0000b273"_s, u"3"_s, u"paused"_s });

        // 215'000'999 microseconds are cut to 215000 milliseconds; rounding would give 215001. The
        // position of one microsecond must be written out as 0.000001, not with an exponent.
        QVariantMap oddLength = meta(song);
        oddLength.insert(u"mpris:length"_s, qulonglong(215'000'999));
        QTest::newRow("length in whole milliseconds")
            << oddLength << u"Stopped"_s << qint64(1)
            << reply({ u"Song"_s, u"Band"_s, u"LP"_s, u"215000"_s,
                   u"https://i.scdn.co/image/ab67616d0000b273"_s, u"0.000001"_s, u"stopped"_s });

        QTest::newRow("no artists")
            << meta({ u"Song"_s, {}, u"LP"_s, 1000 }) << u"Playing"_s << qint64(0)
            << reply({ u"Song"_s, QString(), u"LP"_s, u"1000"_s, QString(), u"0"_s, u"playing"_s });
        // A list holding one empty name reads the same as an empty list: the artist field is there
        // but blank.
        QTest::newRow("one empty artist")
            << meta({ u"Song"_s, { QString() }, u"LP"_s, 1000 }) << u"Playing"_s << qint64(0)
            << reply({ u"Song"_s, QString(), u"LP"_s, u"1000"_s, QString(), u"0"_s, u"playing"_s });
        QTest::newRow("podcast episode with empty fields")
            << meta({ u"Episode 12"_s, { QString() }, QString(), 0, QString() }) << u"Paused"_s
            << qint64(61'250'000)
            << reply({ u"Episode 12"_s, QString(), QString(), u"0"_s, QString(), u"61.25"_s,
                   u"paused"_s });

        // The link has the same host as a cover link but not the /image/ path, so it must not be
        // rewritten.
        QVariantMap plainLinks = meta(song);
        plainLinks.insert(u"mpris:artUrl"_s, u"https://open.spotify.com/album/1"_s);
        QTest::newRow("other links stay as sent")
            << plainLinks << u"Playing"_s << qint64(0)
            << reply({ u"Song"_s, u"Band"_s, u"LP"_s, u"215000"_s,
                   u"https://open.spotify.com/album/1"_s, u"0"_s, u"playing"_s });

        // A missing length reads as 0 and a missing link as an empty field. A status other than
        // the ones known is reported as stopped, so that the last field always holds one of three
        // words.
        QVariantMap unknownStatus = meta(song);
        unknownStatus.remove(u"mpris:artUrl"_s);
        unknownStatus.remove(u"mpris:length"_s);
        QTest::newRow("missing keys and unknown status")
            << unknownStatus << u"Buffering"_s << qint64(0)
            << reply({ u"Song"_s, u"Band"_s, u"LP"_s, u"0"_s, QString(), u"0"_s, u"stopped"_s });

        // Else every later field would shift by one.
        QTest::newRow("separators inside values become blanks")
            << meta({ u"A\u001FB\u001F"_s, { u"\u001FBand"_s }, u"L\u001FP"_s, 1000,
                   u"https://i.scdn.co/image/a\u001Fb"_s })
            << u"Playing"_s << qint64(0)
            << reply({ u"A B "_s, u" Band"_s, u"L P"_s, u"1000"_s, u"https://i.scdn.co/image/a b"_s,
                   u"0"_s, u"playing"_s });

        // No current track gives an entirely empty text, not seven empty fields with separators
        // between them.
        QTest::newRow("no metadata: no current track")
            << QVariantMap() << u"Stopped"_s << qint64(0) << QString();
        // The title alone decides: artist, album and length are present and the status is Playing,
        // yet there is no track to report.
        QTest::newRow("empty title: no current track")
            << meta({ QString(), { u"Band"_s }, u"LP"_s, 1000 }) << u"Playing"_s << qint64(0)
            << QString();
    }

    void readOutAnswersFromMetadata()
    {
        QFETCH(QVariantMap, metadata);
        QFETCH(QString, status);
        QFETCH(qint64, positionUs);
        QFETCH(QString, expected);

        QVERIFY(m_player->launch());
        m_player->setMetadata(metadata);
        m_player->setPlaybackStatus(status);
        m_player->setPositionUs(positionUs);

        const Platform::ScriptResult result = Platform::runScript(readOut);
        QCOMPARE(result.error, std::nullopt);
        // Compared as an optional, so that an empty text, meaning no track, is told from no text
        // at all.
        QCOMPARE(result.text, std::optional(expected));
    }

    void oddNumbersFromThePlayer_data()
    {
        QTest::addColumn<QVariant>("length");
        QTest::addColumn<QVariant>("position");
        QTest::addColumn<QString>("lengthField");
        QTest::addColumn<QString>("positionField");

        // Converting NaN, infinity or a double out of range to an integer is undefined in C++, so
        // these have to be sorted out before any cast.
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Not a number: as a field that does not parse, 0.
        QTest::newRow("NaN") << QVariant(nan) << QVariant(nan) << u"0"_s << u"0"_s;
        // Infinity gives 0 like NaN, whereas the finite but huge values in the next row are held
        // at the range's ends.
        QTest::newRow("infinite") << QVariant(inf) << QVariant(-inf) << u"0"_s << u"0"_s;
        // Beyond 64 bits: held at the ends of the range.
        QTest::newRow("huge") << QVariant(1e300) << QVariant(-1e300) << u"9223372036854775"_s
                              << u"-9223372036854.775808"_s;
        // 9223372036854775808.0 is 2^63, one more than the largest 64-bit integer. That integer
        // has no double of its own and rounds up to 2^63, so a check for "greater than the
        // maximum" made in doubles would let this value through. Held at 9223372036854775807
        // microseconds, it gives 9223372036854775 milliseconds as a length and
        // 9223372036854.775807 seconds as a position.
        QTest::newRow("just past 2^63") << QVariant(9223372036854775808.0) << QVariant(9.3e18)
                                        << u"9223372036854775"_s << u"9223372036854.775807"_s;
        // Fractions of a microsecond are dropped: 12500000.9 becomes 12500000 and so 12.5, where
        // rounding up would show 12.500001.
        QTest::newRow("doubles in range")
            << QVariant(215000999.5) << QVariant(12500000.9) << u"215000"_s << u"12.5"_s;
    }

    // A player may send doubles where the interface has integers.
    void oddNumbersFromThePlayer()
    {
        QFETCH(QVariant, length);
        QFETCH(QVariant, position);
        QFETCH(QString, lengthField);
        QFETCH(QString, positionField);

        QVERIFY(m_player->launch());
        QVariantMap metadata
            = FakeSpotifyPlayer::metadataFor({ u"Song"_s, { u"Band"_s }, u"LP"_s });
        // Replaces the length in the map with the row's value in its own type, a double. The
        // position goes through setPositionValue() for the same reason, as setPositionUs() is used
        // with integers.
        metadata.insert(u"mpris:length"_s, length);
        m_player->setMetadata(metadata);
        m_player->setPlaybackStatus(u"Playing"_s);
        m_player->setPositionValue(position);

        const Platform::ScriptResult result = Platform::runScript(readOut);
        QCOMPARE(result.error, std::nullopt);
        QCOMPARE(result.text,
            std::optional(reply({ u"Song"_s, u"Band"_s, u"LP"_s, lengthField, QString(),
                positionField, u"playing"_s })));
    }

    // Nothing is launched here. A player that is not running is no error and reads the same as one
    // without a current track.
    void readOutWithoutPlayerIsEmpty()
    {
        const Platform::ScriptResult result = Platform::runScript(readOut);
        QCOMPARE(result.error, std::nullopt);
        QCOMPARE(result.text, std::optional(QString()));
    }

    // Success without a result: both error and text are unset, unlike the read-out, whose text is
    // set even when empty. The fake goes from Stopped to Playing on the single call.
    void playPauseHasNoTextResult()
    {
        QVERIFY(m_player->launch());
        m_player->setPlaybackStatus(u"Stopped"_s);
        const Platform::ScriptResult result = Platform::runScript(playPause);
        QCOMPARE(result.error, std::nullopt);
        QCOMPARE(result.text, std::nullopt);
        QCOMPARE(m_player->playPauseCalls(), 1);
        QCOMPARE(m_player->playbackStatus(), u"Playing"_s);
    }

    // A script is recognised only by its exact text, so one more line feed or other indentation
    // makes it an unknown one.
    void otherScriptsFail_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("empty") << QString();
        QTest::newRow("trailing line feed") << readOut + u'\n';
        // Works on a copy, since replace() changes the string in place.
        QTest::newRow("tabs for spaces") << QString(readOut).replace(u"    "_s, u"\t"_s);
        QTest::newRow("another command") << u"tell application \"Spotify\" to next track"_s;
    }

    void otherScriptsFail()
    {
        QFETCH(QString, source);
        // The player runs, so the error cannot come from its absence. The zero counts below show
        // that an unknown script is turned down before anything is asked of the player.
        QVERIFY(m_player->launch());
        const Platform::ScriptResult result = Platform::runScript(source);
        QVERIFY(result.error);
        QVERIFY2(result.error->startsWith(u"org.freedesktop.DBus.Error.NotSupported: "_s),
            qPrintable(*result.error));
        QCOMPARE(m_player->propertyReads(), 0);
        QCOMPARE(m_player->playPauseCalls(), 0);
    }

    void runningApplications()
    {
        QVERIFY(!Platform::isApplicationRunning(u"com.spotify.client"_s));
        QVERIFY(m_player->launch());
        QVERIFY(Platform::isApplicationRunning(u"com.spotify.client"_s));
        // The identifier has to match exactly: other case, a trailing blank, the player's bus name
        // and an empty string all count as not running, even while the player is.
        QVERIFY(!Platform::isApplicationRunning(u"com.Spotify.client"_s));
        QVERIFY(!Platform::isApplicationRunning(u"com.spotify.client "_s));
        QVERIFY(!Platform::isApplicationRunning(u"org.mpris.MediaPlayer2.spotify"_s));
        QVERIFY(!Platform::isApplicationRunning(QString()));
        // Asking never reaches the player itself.
        QCOMPARE(m_player->propertyReads(), 0);
        m_player->quit();
        QVERIFY(!Platform::isApplicationRunning(u"com.spotify.client"_s));
    }

private:
    std::unique_ptr<FakeSpotifyPlayer> m_player;
};

QTEST_GUILESS_MAIN(tst_ScriptHost)
#include "tst_ScriptHost.moc"
