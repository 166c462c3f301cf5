/*
 * Plays an MPRIS player on the session bus. The test thread changes a State through the public
 * setters, and an Endpoint in a thread of its own reads that State to answer D-Bus calls; both
 * sides take the State's mutex and share its ownership. The object path is served from
 * construction on, while launch and quit only take and release the service name. After such a
 * change they wait for the process's shared bus connection to see it, so a test can query right
 * afterwards.
 */
#include "support/FakeSpotifyPlayer.h"

#include "platform/SpotifyMpris.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTimer>

using namespace Qt::StringLiterals;

struct FakeSpotifyPlayer::State {
    mutable QMutex mutex;
    QVariantMap metadata;
    QString status = u"Stopped"_s;
    qint64 basePositionUs = 0;
    QVariant positionValue; // sent in place of the position while valid
    QElapsedTimer sinceBase;
    bool advances = false;
    Answer answer = Answer::Normally;
    int playPauseCalls = 0;
    int propertyReads = 0;

    // Callers hold the mutex.
    [[nodiscard]] qint64 positionUs() const
    {
        // sinceBase is invalid until the first rebase or setPositionUs, and an invalid
        // QElapsedTimer gives no usable elapsed time. Nanoseconds over 1000 are microseconds.
        if (advances && status == u"Playing"_s && sinceBase.isValid())
            return basePositionUs + sinceBase.nsecsElapsed() / 1000;
        return basePositionUs;
    }
    // Folds the time played so far into the base and restarts the clock. With a base of 1000000
    // and half a second of advancing play, the base becomes 1500000.
    void rebase()
    {
        basePositionUs = positionUs();
        sinceBase.start();
    }
    // The position goes on from where it is when the status or the advancing changes.
    void setStatus(QString newStatus)
    {
        // Must come before the status changes: positionUs adds elapsed time only while Playing, so
        // pausing first would lose the time played since the last rebase.
        rebase();
        status = std::move(newStatus);
    }
    void setAdvances(bool newAdvances)
    {
        rebase();
        advances = newAdvances;
    }
    [[nodiscard]] QVariantMap playerProperties() const
    {
        return {
            { u"Metadata"_s, metadata },
            { u"PlaybackStatus"_s, status },
            { u"Position"_s, positionValue.isValid() ? positionValue : QVariant(positionUs()) },
            { u"Rate"_s, 1.0 },
            { u"CanPlay"_s, true },
            { u"CanPause"_s, true },
            { u"CanControl"_s, true },
        };
    }
};

class FakeSpotifyPlayer::Endpoint final : public QDBusVirtualObject
{
public:
    explicit Endpoint(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    QString introspect(const QString &) const override
    {
        return uR"(<interface name="org.mpris.MediaPlayer2.Player">
  <method name="PlayPause"/>
  <property name="Metadata" type="a{sv}" access="read"/>
  <property name="PlaybackStatus" type="s" access="read"/>
  <property name="Position" type="x" access="read"/>
</interface>
)"_s;
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString player = Platform::mprisPlayerInterface.toString();
        const bool isRead = message.interface() == u"org.freedesktop.DBus.Properties"_s
            && (message.member() == u"Get"_s || message.member() == u"GetAll"_s);
        // D-Bus lets a method call leave out its interface, so a bare PlayPause is accepted too.
        const bool isPlayPause = (message.interface() == player || message.interface().isEmpty())
            && message.member() == u"PlayPause"_s;

        // Held to the end of the call, so one reply shows one state and a setter waits until the
        // reply has been sent off.
        QMutexLocker lock(&m_state->mutex);
        // Counted before any check, so a read that ends in an error counts as well.
        if (isRead)
            ++m_state->propertyReads;
        switch (m_state->answer) {
        // True marks the call as handled, so QtDBus sends no reply of its own and the caller is
        // left waiting.
        case Answer::Never: return true;
        case Answer::WithError:
            connection.send(message.createErrorReply(
                u"org.freedesktop.DBus.Error.Failed"_s, u"The player is not itself"_s));
            return true;
        case Answer::Normally: break;
        }

        const QVariantList args = message.arguments();
        if (isRead && args.value(0).toString() != player) {
            connection.send(message.createErrorReply(
                u"org.freedesktop.DBus.Error.InvalidArgs"_s, u"No such interface"_s));
        } else if (isRead && message.member() == u"GetAll"_s) {
            connection.send(message.createReply(QVariant(m_state->playerProperties())));
        } else if (isRead) {
            const QVariantMap properties = m_state->playerProperties();
            const QString name = args.value(1).toString();
            if (properties.contains(name)) {
                // Get returns a D-Bus variant, hence the QDBusVariant wrapper; the map sent for
                // GetAll has its values wrapped when it is marshalled.
                connection.send(
                    message.createReply(QVariant::fromValue(QDBusVariant(properties.value(name)))));
            } else {
                connection.send(message.createErrorReply(
                    u"org.freedesktop.DBus.Error.InvalidArgs"_s, u"No such property"_s));
            }
        } else if (isPlayPause) {
            // Reached only in the Normally mode: a call that is refused or ignored neither counts
            // nor changes the status.
            ++m_state->playPauseCalls;
            m_state->setStatus(m_state->status == u"Playing"_s ? u"Paused"_s : u"Playing"_s);
            connection.send(message.createReply());
        } else {
            connection.send(message.createErrorReply(
                u"org.freedesktop.DBus.Error.UnknownMethod"_s, u"No such method"_s));
        }
        return true;
    }

private:
    std::shared_ptr<State> m_state;
};

namespace {

QString nextConnectionName()
{
    // connectToBus hands back the existing connection for a name already in use, so each fake
    // needs its own name; the first is fake-spotify-player-0.
    static QAtomicInt counter;
    return u"fake-spotify-player-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

FakeSpotifyPlayer::FakeSpotifyPlayer(QObject *parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
    , m_endpoint(std::make_unique<Endpoint>(m_state))
    , m_connectionName(nextConnectionName())
    , m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
{
    m_thread.setObjectName(u"FakeSpotifyPlayer"_s);
    // Moved before it is registered, so that no call is handled in the constructing thread.
    m_endpoint->moveToThread(&m_thread);
    m_thread.start();
    m_connection.registerVirtualObject(Platform::mprisObjectPath.toString(), m_endpoint.get());
}

FakeSpotifyPlayer::~FakeSpotifyPlayer()
{
    quit();
    m_connection.unregisterObject(Platform::mprisObjectPath.toString());
    QDBusConnection::disconnectFromBus(m_connectionName);
    // The thread has to be finished before the members go: destroying a running QThread is fatal,
    // and the endpoint lives in it.
    m_thread.quit();
    m_thread.wait();
}

bool FakeSpotifyPlayer::launch()
{
    if (!m_launched) {
        // Fails when another connection owns the name; m_launched then stays false and a later
        // launch tries again.
        m_launched = m_connection.registerService(Platform::spotifyMprisService.toString());
        catchUpOnNameChanges();
    }
    return m_launched;
}

void FakeSpotifyPlayer::quit()
{
    if (m_launched) {
        m_connection.unregisterService(Platform::spotifyMprisService.toString());
        catchUpOnNameChanges();
    }
    m_launched = false;
}

void FakeSpotifyPlayer::catchUpOnNameChanges()
{
    // The bus relays everything to a connection in the order it handled it, and the connection
    // hands it to this thread in that order: once a marker name taken after the changes is seen
    // here, every earlier owner change has been delivered too.
    const QString markerName = u"org.quillhaven.test.CatchUp"_s;
    const QString markerConnection = u"fake-spotify-player-catch-up"_s;
    QDBusConnection here = QDBusConnection::sessionBus();
    QDBusServiceWatcher watcher(markerName, here, QDBusServiceWatcher::WatchForRegistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
    // Bounds the wait, should the marker not be reported.
    QTimer::singleShot(std::chrono::seconds(10), &loop, &QEventLoop::quit);
    // The watch is in place at the bus before the marker is taken.
    Q_UNUSED(here.call(QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s,
        u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus.Peer"_s, u"Ping"_s)))

    QDBusConnection marker
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, markerConnection);
    // Without the name there is no registration to wait for, and the loop would only run into its
    // time-out.
    if (marker.registerService(markerName))
        loop.exec();
    // Released so that the next call takes the name anew and its watcher sees a registration.
    marker.unregisterService(markerName);
    QDBusConnection::disconnectFromBus(markerConnection);
}

QVariantMap FakeSpotifyPlayer::metadataFor(const TrackInfo &track, Style style)
{
    QVariantMap metadata {
        { u"xesam:title"_s, track.title },
        { u"xesam:artist"_s, track.artists },
        { u"xesam:album"_s, track.album },
        { u"mpris:artUrl"_s, track.artUrl },
    };
    // MPRIS counts in microseconds: 200000 ms become 200000000.
    const qint64 lengthUs = track.lengthMs * 1000;
    if (style == Style::Client) {
        metadata.insert(u"mpris:length"_s, static_cast<qulonglong>(lengthUs));
        metadata.insert(u"mpris:trackid"_s, track.trackId);
    } else {
        // An object path element may hold only letters, digits and underscores: spotify:track:0
        // becomes spotify_track_0 as the last element. The replacement edits in place, so it works
        // on a copy of the id.
        static const QRegularExpression notInPath(u"[^A-Za-z0-9_]"_s);
        QString id = track.trackId;
        metadata.insert(u"mpris:length"_s, lengthUs);
        metadata.insert(u"mpris:trackid"_s,
            QVariant::fromValue(
                QDBusObjectPath(u"/com/spotify/track/"_s + id.replace(notInPath, u"_"_s))));
    }
    return metadata;
}

void FakeSpotifyPlayer::setTrack(const TrackInfo &track, Style style)
{
    setMetadata(metadataFor(track, style));
}

void FakeSpotifyPlayer::setMetadata(const QVariantMap &metadata)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->metadata = metadata;
}

void FakeSpotifyPlayer::setPlaybackStatus(const QString &status)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->setStatus(status);
}

void FakeSpotifyPlayer::setPositionUs(qint64 positionUs)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->basePositionUs = positionUs;
    // The clock restarts with the base, or the time since the previous base would be added to the
    // new position.
    m_state->sinceBase.start();
}

void FakeSpotifyPlayer::setPositionValue(const QVariant &value)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->positionValue = value;
}

void FakeSpotifyPlayer::setPositionAdvances(bool advances)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->setAdvances(advances);
}

void FakeSpotifyPlayer::setAnswer(Answer answer)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->answer = answer;
}

QString FakeSpotifyPlayer::playbackStatus() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->status;
}

// The computed position, also while setPositionValue makes callers receive something else.
qint64 FakeSpotifyPlayer::positionUs() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->positionUs();
}

int FakeSpotifyPlayer::playPauseCalls() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->playPauseCalls;
}

int FakeSpotifyPlayer::propertyReads() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->propertyReads;
}
