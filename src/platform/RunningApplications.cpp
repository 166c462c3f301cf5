#include "platform/RunningApplications.h"

#include "platform/SpotifyMpris.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <algorithm>
#include <iterator>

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

} // namespace

bool isApplicationRunning(const QString &bundleIdentifier)
{
    const auto known = std::find_if(std::begin(knownApplications), std::end(knownApplications),
        [&](const KnownApplication &app) { return app.bundleIdentifier == bundleIdentifier; });
    if (known == std::end(knownApplications))
        return false;

    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s,
        u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s, u"NameHasOwner"_s);
    call << known->busName.toString();
    const QDBusMessage reply
        = QDBusConnection::sessionBus().call(call, QDBus::Block, int(busCallTimeout.count()));
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

} // namespace Platform
