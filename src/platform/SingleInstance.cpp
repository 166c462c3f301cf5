#include "platform/SingleInstance.h"

#include <QDBusMessage>
#include <QDir>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

// The bus daemon's RequestName flag and replies.
constexpr uint doNotQueue = 4;
constexpr uint primaryOwner = 1;
constexpr uint alreadyOwner = 4;
// A bus that does not answer at once is treated as unreachable rather than holding up the start.
constexpr std::chrono::milliseconds busCallTimeout { 2000 };

QDBusMessage busDaemonCall(const QString &method, const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s, method);
    call << name;
    return call;
}

} // namespace

SingleInstance::SingleInstance()
    // A connection of its own: it may be made before the application object exists.
    : SingleInstance(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"quillhaven-instance"_s),
        qEnvironmentVariable("XDG_RUNTIME_DIR"))
{
}

SingleInstance::SingleInstance(const QDBusConnection &bus, const QString &lockFolder)
    : m_bus(bus)
{
    m_claim = m_bus.isConnected() ? claimOnBus() : Claim::Unguarded;
    if (m_claim == Claim::Unguarded)
        m_claim = claimWithLock(lockFolder);
}

SingleInstance::~SingleInstance()
{
    if (m_ownsName)
        m_bus.call(busDaemonCall(u"ReleaseName"_s, busName.toString()), QDBus::Block,
            int(busCallTimeout.count()));
    if (m_lockFile >= 0)
        ::close(m_lockFile);
}

SingleInstance::Claim SingleInstance::claimOnBus()
{
    QDBusMessage call = busDaemonCall(u"RequestName"_s, busName.toString());
    call << doNotQueue;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, int(busCallTimeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return Claim::Unguarded;
    const uint result = reply.arguments().constFirst().toUInt();
    // Owned already through this connection: whoever asked first gives it up.
    if (result == alreadyOwner)
        return Claim::First;
    m_ownsName = result == primaryOwner;
    return m_ownsName ? Claim::First : Claim::AlreadyRunning;
}

SingleInstance::Claim SingleInstance::claimWithLock(const QString &lockFolder)
{
    if (lockFolder.isEmpty())
        return Claim::Unguarded;
    const QByteArray path = QFile::encodeName(QDir(lockFolder).filePath(lockFileName.toString()));
    // Not inherited by the programs this one starts (link openers), which may outlive it.
    const int file = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return Claim::Unguarded;
    if (::flock(file, LOCK_EX | LOCK_NB) == 0) {
        m_lockFile = file;
        return Claim::First;
    }
    const int error = errno;
    ::close(file);
    return error == EWOULDBLOCK ? Claim::AlreadyRunning : Claim::Unguarded;
}

} // namespace Platform
