/*
 * Talks to the player by running scripts and turns the reply text into a Snapshot. snapshot()
 * passes the read-out script through run() to parseReply(), and playPause() uses the same run()
 * but ignores the reply. A script error is logged in run() and becomes an absent value, so callers
 * see no snapshot rather than an error.
 */
#include "nowplaying/NowPlaying.h"

#include "platform/RunningApplications.h"
#include "platform/ScriptHost.h"
#include "platform/SystemLog.h"

#include <QByteArray>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <locale.h>

using namespace Qt::StringLiterals;

namespace SpotifyBridge {

namespace {

constexpr char16_t fieldSeparator = 0x1F;
constexpr qsizetype fieldCount = 7;

void logScriptError(const QString &errorInformation)
{
    Platform::writeSystemLog(u"Spotify AppleScript error: "_s + errorInformation);
}

std::optional<QString> run(const QString &source)
{
    Platform::ScriptResult result = Platform::runScript(source);
    if (result.error) {
        logScriptError(*result.error);
        return std::nullopt;
    }
    return std::move(result.text);
}

// The C library's conversion in the C locale (the application's own locale may write a decimal
// comma); the whole piece must be consumed, and leading blanks, which it would skip, fail too.
double numberOrZero(QStringView piece)
{
    if (piece.isEmpty())
        return 0;
    QByteArray ascii;
    ascii.reserve(piece.size());
    for (const QChar c : piece) {
        // Anything outside ASCII makes the whole piece 0, so the cast to char below loses nothing.
        if (c.unicode() == 0 || c.unicode() > 0x7F)
            return 0;
        ascii.append(static_cast<char>(c.unicode()));
    }
    if (std::isspace(static_cast<unsigned char>(ascii.front())))
        return 0;

    // Created on the first conversion and kept for the life of the process.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t {});
    char *end = nullptr;
    const double value = strtod_l(ascii.constData(), &end, cLocale);
    // The end pointer shows how much was read: "12.5" is used up and gives 12.5, while "12.5s"
    // stops before the s and gives 0.
    return end == ascii.constData() + ascii.size() ? value : 0;
}

} // namespace

QString readOutScript()
{
    // Converted on the first call; later calls share the same string.
    static const QString script = Platform::readOutScript.toString();
    return script;
}

QString playPauseScript()
{
    static const QString script = Platform::playPauseScript.toString();
    return script;
}

std::optional<Snapshot> parseReply(const std::optional<QString> &reply)
{
    if (!reply || reply->isEmpty())
        return std::nullopt;
    // The pieces are views into the reply, so the fields kept below are copied with toString().
    // Empty fields keep their place, which the fixed indexes rely on.
    const QList<QStringView> pieces = QStringView(*reply).split(QChar(fieldSeparator));
    if (pieces.size() < fieldCount)
        return std::nullopt;

    Track track {
        .title = pieces[0].toString(),
        .artist = pieces[1].toString(),
        .album = pieces[2].toString(),
        .durationMs = numberOrZero(pieces[3]),
        .artworkURL = pieces[4].isEmpty() ? std::nullopt : std::optional(pieces[4].toString()),
    };
    // Only the position may come with a decimal comma.
    const double positionSec = numberOrZero(pieces[5].toString().replace(u',', u'.'));
    // A position of "83,5" has become 83.5 here. Any state other than exactly "playing" counts as
    // not playing.
    return Snapshot {
        .track = std::move(track),
        .isPlaying = pieces[6] == u"playing"_s,
        .positionSec = positionSec,
    };
}

bool isRunning()
{
    return Platform::isApplicationRunning(u"com.spotify.client"_s);
}

std::optional<Snapshot> snapshot()
{
    // An absent reply from a failed script passes straight through parseReply() as no snapshot.
    return parseReply(run(readOutScript()));
}

void playPause()
{
    // Failure shows only in the log; the caller is not told.
    Q_UNUSED(run(playPauseScript()))
}

} // namespace SpotifyBridge
