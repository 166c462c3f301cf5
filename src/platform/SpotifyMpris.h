#pragma once

#include <QStringView>

#include <chrono>

namespace Platform {

// Where the player's desktop client answers on the session bus.
inline constexpr QStringView spotifyMprisService = u"org.mpris.MediaPlayer2.spotify";
inline constexpr QStringView mprisObjectPath = u"/org/mpris/MediaPlayer2";
inline constexpr QStringView mprisPlayerInterface = u"org.mpris.MediaPlayer2.Player";

// Every call on the session bus blocks the GUI thread until its answer: a player or bus that
// hangs must not freeze it for longer than this.
inline constexpr std::chrono::milliseconds busCallTimeout { 1000 };

} // namespace Platform
