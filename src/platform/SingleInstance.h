#pragma once

#include <QDBusConnection>
#include <QString>

namespace Platform {

// One copy of the application per user session. The first copy owns a well-known name on the
// session bus, which the bus frees however the process ends; without a reachable bus, a lock on
// a file in the user's runtime folder, which the kernel frees the same way.
class SingleInstance final
{
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    static constexpr QStringView busName = u"org.quillhaven.Quillhaven";
    static constexpr QStringView lockFileName = u"quillhaven.lock";

    enum class Claim {
        First, // this copy holds the name or the lock
        AlreadyRunning, // another copy holds it
        Unguarded, // neither a bus nor a lock folder could be used
    };

    // On the session bus, else with a lock in $XDG_RUNTIME_DIR; works before the application
    // object exists.
    SingleInstance();
    // On `bus` when it is connected, else with a lock in `lockFolder` (none when empty).
    SingleInstance(const QDBusConnection &bus, const QString &lockFolder);
    // Gives up what this copy holds.
    ~SingleInstance();

    [[nodiscard]] Claim claim() const { return m_claim; }

private:
    [[nodiscard]] Claim claimOnBus();
    [[nodiscard]] Claim claimWithLock(const QString &lockFolder);

    QDBusConnection m_bus;
    bool m_ownsName = false;
    int m_lockFile = -1;
    Claim m_claim = Claim::Unguarded;
};

} // namespace Platform
