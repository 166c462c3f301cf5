#pragma once

#include "nowplaying/Track.h"

#include <QObject>

#include <optional>

// The player, reached through the desktop's script host. Stateless.
namespace SpotifyBridge {

struct Snapshot {
    Track track;
    bool isPlaying = false;
    double positionSec = 0;
};

[[nodiscard]] bool isRunning();
[[nodiscard]] std::optional<Snapshot> snapshot();
void playPause();

} // namespace SpotifyBridge

// Follows the player: read once a second, advanced twenty times a second while playing.
// Every write of a published property emits its change signal, also when the value is equal.
class NowPlaying final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NowPlaying)

public:
    explicit NowPlaying(QObject *parent = nullptr);
    ~NowPlaying() override;

    void start();
    void stop();
    void togglePlayPause();

    [[nodiscard]] const std::optional<Track> &track() const { return m_track; }
    [[nodiscard]] bool isPlaying() const { return m_isPlaying; }
    [[nodiscard]] double positionSec() const { return m_positionSec; }

Q_SIGNALS:
    void trackChanged();
    void isPlayingChanged();
    void positionSecChanged();

private:
    std::optional<Track> m_track;
    bool m_isPlaying = false;
    double m_positionSec = 0;
};
