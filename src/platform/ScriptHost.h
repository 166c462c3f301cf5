#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace Platform {

struct ScriptResult {
    // The result's text form; absent when the result has none.
    std::optional<QString> text;
    // The error information when the script failed; the result is then meaningless.
    std::optional<QString> error;
};

// The player's read-out script: its track's fields and the player's position and state in one
// text, separated by the unit separator (31), or an empty text when the player is not running.
inline constexpr QStringView readOutScript
    = u"tell application \"Spotify\"\n"
      u"    if it is running then\n"
      u"        set sep to (ASCII character 31)\n"
      u"        set tName to name of current track\n"
      u"        set tArtist to artist of current track\n"
      u"        set tAlbum to album of current track\n"
      u"        set tDur to duration of current track\n"
      u"        set tArt to artwork url of current track\n"
      u"        set tPos to player position\n"
      u"        set tState to player state as string\n"
      u"        return tName & sep & tArtist & sep & tAlbum & sep & "
      u"tDur & sep & tArt & sep & tPos & sep & tState\n"
      u"    else\n"
      u"        return \"\"\n"
      u"    end if\n"
      u"end tell";

// Toggles the player between playing and paused.
inline constexpr QStringView playPauseScript = u"tell application \"Spotify\" to playpause";

// Runs a script for the desktop's music player and waits for its answer, at most about a second.
// Only the two scripts above are understood, answered from the player's MPRIS interface on the
// session bus; any other script fails. A failure's error information is the bus error's name and
// message.
[[nodiscard]] ScriptResult runScript(const QString &source);

} // namespace Platform
