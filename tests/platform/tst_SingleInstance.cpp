/*
 * Pits several guards in one process against each other and checks that one of them wins at a
 * time, through a well-known bus name or, without a bus, through a lock file. The copy helper
 * gives a guard either a bus connection of its own or a dead one, together with the shared
 * temporary folder, so two guards compete as two processes would. A claim is given up by
 * destroying its guard, and the numbered connections are closed after each test.
 */
#include "platform/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Platform::SingleInstance;
using Claim = SingleInstance::Claim;
using namespace Qt::StringLiterals;

// The guard in this process, with connections of its own to the test's private bus standing for
// the copies; the lock with a bus that is not there.
class tst_SingleInstance final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void oneCopyAtATime_data();
    void oneCopyAtATime();
    void lockIsNotHandedToStartedPrograms();
    void noBusAndNoFolderRunsUnguarded();

private:
    [[nodiscard]] QDBusConnection copyConnection();
    [[nodiscard]] static QDBusConnection noBus();
    [[nodiscard]] std::unique_ptr<SingleInstance> copy(bool onBus);

    QTemporaryDir m_folder;
    int m_connections = 0;
};

void tst_SingleInstance::init()
{
    QVERIFY(m_folder.isValid());
}

void tst_SingleInstance::cleanup()
{
    // The names are rebuilt from the counter: after three connections, copy0 to copy2 are dropped.
    // Only then may the counter return to zero, since the next test starts again at copy0.
    for (int i = 0; i < m_connections; ++i)
        QDBusConnection::disconnectFromBus(u"copy%1"_s.arg(i));
    m_connections = 0;
}

QDBusConnection tst_SingleInstance::copyConnection()
{
    // connectToBus returns the existing connection when the name is taken. Without a new number
    // per call, two guards would share one connection and the bus would see a single owner.
    return QDBusConnection::connectToBus(
        QDBusConnection::SessionBus, u"copy%1"_s.arg(m_connections++));
}

QDBusConnection tst_SingleInstance::noBus()
{
    const QString missing = u"unix:path=/nonexistent/quillhaven-test-bus"_s;
    return QDBusConnection::connectToBus(missing, u"nobus"_s);
}

std::unique_ptr<SingleInstance> tst_SingleInstance::copy(bool onBus)
{
    return std::make_unique<SingleInstance>(onBus ? copyConnection() : noBus(), m_folder.path());
}

void tst_SingleInstance::oneCopyAtATime_data()
{
    QTest::addColumn<bool>("onBus");
    QTest::newRow("well-known name on the session bus") << true;
    QTest::newRow("lock in the runtime folder, without a bus") << false;
}

void tst_SingleInstance::oneCopyAtATime()
{
    QFETCH(bool, onBus);
    // The real bus must be up for the lock row too, because that row checks that the name stays
    // unregistered.
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QVERIFY(!noBus().isConnected());
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    const QString name = SingleInstance::busName.toString();

    auto first = copy(onBus);
    QCOMPARE(first->claim(), Claim::First);
    // Each row expects one mechanism and rules out the other: the name without a lock file, or the
    // lock file without the name.
    QCOMPARE(bus->isServiceRegistered(name).value(), onBus);
    const QFileInfo lock(m_folder.filePath(SingleInstance::lockFileName.toString()));
    QCOMPARE(lock.exists(), !onBus);
    // Nobody else's to take or read.
    constexpr QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    if (!onBus)
        QCOMPARE(lock.permissions() & others, QFile::Permissions());

    // A second copy finds the first, and its failed claim leaves the first's in place.
    auto second = copy(onBus);
    QCOMPARE(second->claim(), Claim::AlreadyRunning);
    second.reset();
    QCOMPARE(copy(onBus)->claim(), Claim::AlreadyRunning);

    // Once the first has gone the next one runs.
    first.reset();
    // Polled, because the bus may take a moment to drop the name. In the lock row the name was
    // never registered, so this passes at once.
    QTRY_VERIFY(!bus->isServiceRegistered(name).value());
    auto next = copy(onBus);
    QCOMPARE(next->claim(), Claim::First);
}

void tst_SingleInstance::lockIsNotHandedToStartedPrograms()
{
    auto first = copy(false);
    QCOMPARE(first->claim(), Claim::First);
    // A program started meanwhile (a link opener) lives on after this copy.
    QProcess child;
    // Without arguments cat reads its standard input, so it stays alive until the write channel is
    // closed below. A lock descriptor inherited by it could still hold the lock when the next copy
    // claims.
    child.start(u"cat"_s, {});
    QVERIFY(child.waitForStarted());
    first.reset();
    QCOMPARE(copy(false)->claim(), Claim::First);
    child.closeWriteChannel();
    QVERIFY(child.waitForFinished());
}

void tst_SingleInstance::noBusAndNoFolderRunsUnguarded()
{
    // An empty folder path and a folder that does not exist both give Unguarded, which is distinct
    // from AlreadyRunning.
    QCOMPARE(SingleInstance(noBus(), QString()).claim(), Claim::Unguarded);
    QCOMPARE(SingleInstance(noBus(), m_folder.filePath(u"missing"_s)).claim(), Claim::Unguarded);
}

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
