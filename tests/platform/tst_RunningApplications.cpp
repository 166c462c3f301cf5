#include "platform/RunningApplications.h"
#include "platform/SpotifyMpris.h"
#include "support/FakeSpotifyPlayer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString spotify = u"com.spotify.client"_s;
const QString busName = Platform::spotifyMprisService.toString();

// A client of its own on the session bus, with its own unique name, that can take and give up
// the player's bus name without letting this process hear of it.
class BusClient final
{
public:
    explicit BusClient(const QString &connectionName)
        : m_name(connectionName)
        , m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name))
    {
    }
    ~BusClient() { QDBusConnection::disconnectFromBus(m_name); }
    Q_DISABLE_COPY_MOVE(BusClient)

    [[nodiscard]] bool take() { return m_connection.registerService(busName); }
    [[nodiscard]] bool giveUp() { return m_connection.unregisterService(busName); }
    [[nodiscard]] QString uniqueName() const { return m_connection.baseService(); }

private:
    QString m_name;
    QDBusConnection m_connection;
};

} // namespace

// Whether the player runs, as the once-a-second read asks it: from owner changes the bus
// reports, after one question. A change reaches the answer once the event loop has turned; on a
// loaded machine that may take more than the catch-up's one turn, so a changed answer is waited
// for.
class tst_RunningApplications final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Before any turn of the event loop: the first answer is the bus's own.
    void initTestCase()
    {
        m_first = std::make_unique<BusClient>(u"first"_s);
        QVERIFY(m_first->take());
        QVERIFY(Platform::isApplicationRunning(spotify));
        QVERIFY(Platform::isApplicationRunning(spotify));
    }

    void cleanupTestCase() { m_first.reset(); }

    void quitsAndStartsBetweenReads()
    {
        QVERIFY(m_first->giveUp());
        FakeSpotifyPlayer::catchUpOnNameChanges();
        QTRY_VERIFY(!Platform::isApplicationRunning(spotify));

        QVERIFY(m_first->take());
        FakeSpotifyPlayer::catchUpOnNameChanges();
        QTRY_VERIFY(Platform::isApplicationRunning(spotify));
    }

    // Both changes arrive before the next read: what counts is the last owner.
    void restartsUnderAnotherUniqueName()
    {
        QVERIFY(Platform::isApplicationRunning(spotify));
        auto second = std::make_unique<BusClient>(u"second"_s);
        QVERIFY(second->uniqueName() != m_first->uniqueName());
        QVERIFY(m_first->giveUp());
        QVERIFY(second->take());
        FakeSpotifyPlayer::catchUpOnNameChanges();
        QTRY_VERIFY(Platform::isApplicationRunning(spotify));
        QCOMPARE(QDBusConnection::sessionBus().interface()->serviceOwner(busName).value(),
            second->uniqueName());

        // The owner's connection ends without giving the name up, as when the player crashes.
        second.reset();
        FakeSpotifyPlayer::catchUpOnNameChanges();
        QTRY_VERIFY(!Platform::isApplicationRunning(spotify));

        QVERIFY(m_first->take());
        FakeSpotifyPlayer::catchUpOnNameChanges();
        QTRY_VERIFY(Platform::isApplicationRunning(spotify));
    }

    // Quit and back before the next read: running, as a read after both would find it.
    void quitsAndComesBackBeforeTheNextRead()
    {
        QVERIFY(Platform::isApplicationRunning(spotify));
        QVERIFY(m_first->giveUp());
        QVERIFY(m_first->take());
        FakeSpotifyPlayer::catchUpOnNameChanges();
        QTRY_VERIFY(Platform::isApplicationRunning(spotify));
    }

    // Unknown identifiers are never watched nor asked for.
    void otherIdentifiersNeverRun()
    {
        QVERIFY(!Platform::isApplicationRunning(u"org.mpris.MediaPlayer2.spotify"_s));
        QVERIFY(!Platform::isApplicationRunning(u"com.spotify.client\n"_s));
    }

private:
    std::unique_ptr<BusClient> m_first;
};

QTEST_GUILESS_MAIN(tst_RunningApplications)
#include "tst_RunningApplications.moc"
