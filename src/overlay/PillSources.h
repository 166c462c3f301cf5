#pragma once

class HoverMonitor;
class LyricsStore;
class NowPlaying;

// The pill's observable objects. The application makes them and keeps them for the whole run,
// longer than the views that observe them; tests hand in their own, with their own clocks.
struct PillSources {
    NowPlaying &nowPlaying;
    LyricsStore &lyrics;
    HoverMonitor &hover;
};
