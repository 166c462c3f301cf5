/*
 * Chooses the pill's text: a notice without a track, the active line of loaded lyrics, a notice
 * while they load, and the track's title otherwise.
 */
#include "overlay/CurrentLine.h"

using namespace Qt::StringLiterals;

QString currentLineText(const std::optional<Track> &track, LyricsStore::State::Kind lyricsKind,
    const QList<LyricLine> &lines, std::optional<qsizetype> activeIndex)
{
    using Kind = LyricsStore::State::Kind;
    if (!track)
        return u"No music playing"_s;
    switch (lyricsKind) {
    case Kind::Loaded:
        // A missing or out-of-range index, or an empty line, shows a note sign.
        if (!activeIndex || *activeIndex < 0 || *activeIndex >= lines.size()
            || lines.at(*activeIndex).text().isEmpty())
            return u"\u266A"_s;
        return lines.at(*activeIndex).text();
    case Kind::Loading: return u"Loading lyrics\u2026"_s;
    case Kind::Idle:
    case Kind::Plain:
    case Kind::NotFound:
    case Kind::Failed: break;
    }
    return track->title;
}
