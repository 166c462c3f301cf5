/*
 * Holds the lyrics state for one track at a time: load() shows loading and starts a fetch, whose
 * finished signal delivers the outcome through setState(). Loading the same track id again does
 * nothing, even after a failure, until clear() or another track comes between.
 */
#include "nowplaying/Lyrics.h"

LyricsStore::LyricsStore(QObject *parent)
    : QObject(parent)
{
}

// A fetch still under way outlives the store and finds no one to tell.
LyricsStore::~LyricsStore() = default;

void LyricsStore::load(const Track &track)
{
    QString id = track.id();
    if (m_currentTrackID == id)
        return;
    m_currentTrackID = std::move(id);
    if (m_fetch)
        m_fetch->cancel();
    setState(State::loading());

    LrclibAPI::Fetch *fetch = m_api.fetch(track);
    connect(fetch, &LrclibAPI::Fetch::finished, this, [this, fetch](const State &result) {
        // A cancelled fetch ends with failed, which must not overwrite the state set for its
        // successor or by clear().
        if (fetch->isCancelled())
            return;
        setState(result);
    });
    m_fetch = fetch;
}

void LyricsStore::clear()
{
    if (m_fetch)
        m_fetch->cancel();
    m_currentTrackID.reset();
    setState(State::idle());
}

std::optional<qsizetype> LyricsStore::activeIndex(double positionSec) const
{
    if (m_state.kind() != State::Kind::Loaded)
        return std::nullopt;
    const QList<LyricLine> &lines = m_state.lines();
    std::optional<qsizetype> answer;
    qsizetype low = 0;
    qsizetype high = lines.size() - 1;
    // Binary search for the last line already begun; it needs the lines sorted by time. With times
    // 1, 5, 9 and position 6, index 1 matches, index 2 does not, and the answer stays 1.
    while (low <= high) {
        const qsizetype mid = (low + high) / 2;
        if (lines[mid].time() <= positionSec) {
            answer = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return answer;
}

void LyricsStore::setState(State state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

#include "moc_Lyrics.cpp"
