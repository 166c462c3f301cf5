#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <QVariantMap>

#include <memory>

// The player's desktop client as the session bus sees it: owns the client's MPRIS name and
// answers org.mpris.MediaPlayer2.Player's Metadata, PlaybackStatus and Position and its PlayPause
// method. It answers from a thread of its own on a connection of its own, so a caller that
// blocks on the bus in this same process is still answered. Every setter is safe to call while
// calls arrive; it takes effect for the next call.
class FakeSpotifyPlayer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeSpotifyPlayer)

public:
    enum class Answer {
        Normally,
        Never, // read every call and answer none; callers run into their time-out
        WithError, // answer every call with org.freedesktop.DBus.Error.Failed
    };

    // The D-Bus types of the metadata: as the client really sends them (length as uint64,
    // track id as a plain string), or as the MPRIS rules say (int64, object path).
    enum class Style { Client, Standard };

    struct TrackInfo {
        QString title;
        QStringList artists;
        QString album;
        qint64 lengthMs = 0;
        QString artUrl;
        QString trackId = QStringLiteral("spotify:track:0");
    };

    explicit FakeSpotifyPlayer(QObject *parent = nullptr);
    ~FakeSpotifyPlayer() override;

    // Takes the client's bus name (the player starts) or gives it up (the player quits). Both
    // return once this process's own session bus connection has taken in the change.
    [[nodiscard]] bool launch();
    void quit();
    // Delivers every owner change the bus made so far to this process's own session bus
    // connection, as a turn of the application's event loop between two reads would: for a
    // player in another process that was just started or ended.
    static void catchUpOnNameChanges();
    [[nodiscard]] bool isLaunched() const { return m_launched; }

    [[nodiscard]] static QVariantMap metadataFor(
        const TrackInfo &track, Style style = Style::Client);
    void setTrack(const TrackInfo &track, Style style = Style::Client);
    void setMetadata(const QVariantMap &metadata); // sent exactly as given; empty: no track
    void setPlaybackStatus(const QString &status); // "Playing", "Paused" or "Stopped"
    void setPositionUs(qint64 positionUs);
    // Sent as the position exactly as given, of any type, like a player that breaks the
    // interface's rules; an invalid value goes back to the position above.
    void setPositionValue(const QVariant &value);
    // While on, the position grows with real time during "Playing", as a real player's does.
    void setPositionAdvances(bool advances);
    void setAnswer(Answer answer);

    [[nodiscard]] QString playbackStatus() const;
    [[nodiscard]] qint64 positionUs() const;
    [[nodiscard]] int playPauseCalls() const;
    [[nodiscard]] int propertyReads() const; // Get and GetAll calls answered or left unanswered

private:
    struct State;
    class Endpoint;

    std::shared_ptr<State> m_state;
    QThread m_thread;
    std::unique_ptr<Endpoint> m_endpoint;
    QString m_connectionName;
    QDBusConnection m_connection;
    bool m_launched = false;
};
