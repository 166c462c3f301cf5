#pragma once

#include "nowplaying/Lyrics.h"
#include "nowplaying/NowPlaying.h"
#include "overlay/HoverMonitor.h"
#include "overlay/PillSources.h"

// The pill's observable objects as the application makes them, held by a test or benchmark
// for as long as the views it builds on them.
struct OwnedPillSources {
    NowPlaying nowPlaying;
    LyricsStore lyrics;
    HoverMonitor hover;

    [[nodiscard]] PillSources sources() { return { nowPlaying, lyrics, hover }; }
};
