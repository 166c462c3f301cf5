#pragma once

#include "nowplaying/Track.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

// The player, reached through the desktop's script host. Stateless.
namespace SpotifyBridge {

struct Snapshot {
    Track track;
    bool isPlaying = false;
    double positionSec = 0;

    friend bool operator==(const Snapshot &, const Snapshot &) = default;
};

// The two scripts the player is sent, byte for byte.
[[nodiscard]] QString readOutScript();
[[nodiscard]] QString playPauseScript();

// The read-out script's reply: seven fields joined by U+001F. No snapshot for an absent or empty
// reply or one with fewer than seven fields; fields beyond the seventh are ignored.
[[nodiscard]] std::optional<Snapshot> parseReply(const std::optional<QString> &reply);

[[nodiscard]] bool isRunning();
[[nodiscard]] std::optional<Snapshot> snapshot();
void playPause();

} // namespace SpotifyBridge

// Follows the player: read once a second, advanced twenty times a second while playing (the
// advance timer runs only then).
// Every write of a published property emits its change signal, also when the value is equal.
class NowPlaying final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NowPlaying)

public:
    // The wall clock the advance measures with; tests hand in their own to move time at will.
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr std::chrono::milliseconds pollInterval { 1000 };
    static constexpr std::chrono::milliseconds tickInterval { 50 };
    static constexpr std::chrono::milliseconds rereadDelay { 150 };

    explicit NowPlaying(QObject *parent = nullptr);
    explicit NowPlaying(WallClock clock, QObject *parent = nullptr);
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
    void poll();
    void tick();
    void setTrack(std::optional<Track> track);
    void setIsPlaying(bool isPlaying);
    void setPositionSec(double positionSec);

    WallClock m_clock;
    std::optional<Track> m_track;
    bool m_isPlaying = false;
    double m_positionSec = 0;
    QTimer *m_timer = nullptr;
    QTimer *m_ticker = nullptr;
    std::chrono::system_clock::time_point m_lastSyncDate;
};
