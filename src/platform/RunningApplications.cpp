#include "platform/RunningApplications.h"

#include "platform/SpotifyMpris.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <iterator>
#include <optional>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

struct KnownApplication {
    QStringView bundleIdentifier;
    QStringView busName;
};

constexpr KnownApplication knownApplications[] = {
    { u"com.spotify.client", spotifyMprisService },
};

std::optional<bool> askWhetherOwned(const QDBusConnection &bus, const QString &busName)
{
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s,
        u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s, u"NameHasOwner"_s);
    call << busName;
    const QDBusMessage reply = bus.call(call, QDBus::Block, int(busCallTimeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.arguments().value(0).toBool();
}

// Whether a bus name has an owner, asked once and then followed through the bus's owner-change
// signals, so that the once-a-second read costs no round trip to the bus. The signals are asked
// for before the question: a change the answer misses arrives as a signal after it, and one it
// already holds arrives before it and leaves the same state.
class NameOwnership final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NameOwnership)

public:
    NameOwnership(const QString &busName, const QDBusConnection &bus, QObject *parent)
        : QObject(parent)
        , m_bus(bus)
        , m_busName(busName)
        , m_watcher(busName, bus, QDBusServiceWatcher::WatchForOwnerChange)
    {
        connect(&m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &NameOwnership::onOwnerChanged);
    }

    [[nodiscard]] bool hasOwner()
    {
        // A lost bus sends no more signals and never comes back; nothing runs on it.
        if (!m_bus.isConnected())
            return false;
        // Until one answer came (the first call, or after a bus that did not answer), ask.
        if (!m_hasOwner)
            m_hasOwner = askWhetherOwned(m_bus, m_busName);
        return m_hasOwner.value_or(false);
    }

private:
    void onOwnerChanged(const QString &, const QString &, const QString &newOwner)
    {
        m_hasOwner = !newOwner.isEmpty();
    }

    QDBusConnection m_bus;
    QString m_busName;
    QDBusServiceWatcher m_watcher;
    std::optional<bool> m_hasOwner;
};

// Only the application's own thread follows the signals; another thread asks each time.
bool hasOwner(const KnownApplication &app)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        return askWhetherOwned(QDBusConnection::sessionBus(), app.busName.toString())
            .value_or(false);
    }
    // Made on the first call and gone with the application object.
    static QPointer<NameOwnership> ownerships[std::size(knownApplications)];
    QPointer<NameOwnership> &ownership = ownerships[&app - std::begin(knownApplications)];
    if (!ownership) {
        ownership
            = new NameOwnership(app.busName.toString(), QDBusConnection::sessionBus(), application);
    }
    return ownership->hasOwner();
}

} // namespace

bool isApplicationRunning(const QString &bundleIdentifier)
{
    const auto known = std::find_if(std::begin(knownApplications), std::end(knownApplications),
        [&](const KnownApplication &app) { return app.bundleIdentifier == bundleIdentifier; });
    if (known == std::end(knownApplications))
        return false;
    return hasOwner(*known);
}

} // namespace Platform

#include "RunningApplications.moc"
