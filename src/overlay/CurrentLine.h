#pragma once

#include "nowplaying/Lyrics.h"
#include "nowplaying/Track.h"

#include <QString>

#include <optional>

// The one text the pill shows as its current line. `activeIndex` is the store's answer for the
// current position; it is only looked at while the lyrics are loaded.
[[nodiscard]] QString currentLineText(const std::optional<Track> &track,
    LyricsStore::State::Kind lyricsKind, const QList<LyricLine> &lines,
    std::optional<qsizetype> activeIndex);
