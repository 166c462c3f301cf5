#include "platform/ScriptHost.h"

#include "platform/SpotifyMpris.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

constexpr char16_t fieldSeparator = 0x1F;

// The reply's fields are joined by the separator, so one inside a value would shift every later
// field; it becomes a blank there.
QString withoutSeparator(QString value)
{
    return value.replace(QChar(fieldSeparator), QChar(u' '));
}

ScriptResult failure(const QString &name, const QString &message)
{
    return { std::nullopt, name + u": "_s + message };
}

ScriptResult failure(const QDBusMessage &errorReply)
{
    return failure(errorReply.errorName(), errorReply.errorMessage());
}

ScriptResult text(QString value)
{
    return { std::move(value), std::nullopt };
}

bool isNotRunningError(const QDBusMessage &reply)
{
    return reply.errorName() == u"org.freedesktop.DBus.Error.ServiceUnknown"_s
        || reply.errorName() == u"org.freedesktop.DBus.Error.NameHasNoOwner"_s;
}

// The two calls never change, so each is made once and sent as often as asked.
QDBusMessage playerCall(
    QStringView interface, const QString &method, const QVariantList &args, bool mayStartPlayer)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        spotifyMprisService.toString(), mprisObjectPath.toString(), interface.toString(), method);
    call.setArguments(args);
    call.setAutoStartService(mayStartPlayer);
    return call;
}

QDBusMessage callPlayer(const QDBusMessage &call)
{
    return QDBusConnection::sessionBus().call(call, QDBus::Block, int(busCallTimeout.count()));
}

// Values inside a{sv} arrive either as plain values or, when nested, still marshalled.
QVariantMap mapOf(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QVariantMap>())
        return value.toMap();
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto arg = value.value<QDBusArgument>();
        if (arg.currentSignature() == u"a{sv}"_s)
            return qdbus_cast<QVariantMap>(arg);
    }
    return {};
}

QString stringOf(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QString>() ? value.toString() : QString();
}

// The client sends a list of artists, sometimes empty or holding one empty name; the primary
// artist is the one the lyrics service matches on.
QString firstArtist(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QString>())
        return value.toString();
    QStringList artists;
    if (value.metaType() == QMetaType::fromType<QStringList>()) {
        artists = value.toStringList();
    } else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto arg = value.value<QDBusArgument>();
        if (arg.currentSignature() == u"as"_s)
            artists = qdbus_cast<QStringList>(arg);
    }
    return artists.value(0);
}

// A player may send any double: one that is not a number counts as none (and then as 0, like a
// number that does not parse), one beyond the 64-bit range as that range's end.
std::optional<qint64> microsecondsOf(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // 2^63, the first double past the largest qint64.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

// Microseconds as the client sends them: int64 by the interface's rules, uint64 in practice.
std::optional<qint64> microsecondsOf(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt: return value.toLongLong();
    case QMetaType::ULongLong:
        return static_cast<qint64>(std::min<qulonglong>(
            value.toULongLong(), static_cast<qulonglong>(std::numeric_limits<qint64>::max())));
    case QMetaType::Double: return microsecondsOf(value.toDouble());
    default: return std::nullopt;
    }
}

QString secondsText(qint64 microseconds)
{
    const bool negative = microseconds < 0;
    const quint64 magnitude
        = negative ? 0 - static_cast<quint64>(microseconds) : static_cast<quint64>(microseconds);
    QString result = QString::number(magnitude / 1000000);
    if (const quint64 fraction = magnitude % 1000000) {
        QString digits = QString::number(fraction).rightJustified(6, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        result += u'.' + digits;
    }
    return negative ? u'-' + result : result;
}

// The client reports artwork on a host that answers 404; the image host serves the same path.
QString artworkLink(const QString &reported)
{
    QUrl url(reported);
    if (url.host() == u"open.spotify.com"_s && url.path().startsWith(u"/image/"_s)) {
        url.setHost(u"i.scdn.co"_s);
        return url.toString(QUrl::FullyEncoded);
    }
    return reported;
}

QString stateText(const QString &playbackStatus)
{
    if (playbackStatus == u"Playing"_s)
        return u"playing"_s;
    if (playbackStatus == u"Paused"_s)
        return u"paused"_s;
    return u"stopped"_s;
}

ScriptResult readOut()
{
    static const QDBusMessage call = playerCall(u"org.freedesktop.DBus.Properties", u"GetAll"_s,
        { mprisPlayerInterface.toString() }, false);
    const QDBusMessage reply = callPlayer(call);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return isNotRunningError(reply) ? text(QString()) : failure(reply);
    if (reply.signature() != u"a{sv}"_s) {
        return failure(u"org.freedesktop.DBus.Error.InvalidSignature"_s,
            u"The player answered with the signature \"%1\""_s.arg(reply.signature()));
    }

    const QVariantMap player = mapOf(reply.arguments().constFirst());
    const QVariantMap metadata = mapOf(player.value(u"Metadata"_s));
    const QString title = stringOf(metadata.value(u"xesam:title"_s));
    if (title.isEmpty())
        return text(QString());

    const qint64 lengthUs = microsecondsOf(metadata.value(u"mpris:length"_s)).value_or(0);
    const qint64 positionUs = microsecondsOf(player.value(u"Position"_s)).value_or(0);
    const QStringList fields {
        withoutSeparator(title),
        withoutSeparator(firstArtist(metadata.value(u"xesam:artist"_s))),
        withoutSeparator(stringOf(metadata.value(u"xesam:album"_s))),
        QString::number(lengthUs / 1000),
        withoutSeparator(artworkLink(stringOf(metadata.value(u"mpris:artUrl"_s)))),
        secondsText(positionUs),
        stateText(stringOf(player.value(u"PlaybackStatus"_s))),
    };
    return text(fields.join(QChar(fieldSeparator)));
}

ScriptResult playPause()
{
    static const QDBusMessage call = playerCall(mprisPlayerInterface, u"PlayPause"_s, {}, true);
    const QDBusMessage reply = callPlayer(call);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return failure(reply);
    return {};
}

} // namespace

ScriptResult runScript(const QString &source)
{
    if (source == readOutScript)
        return readOut();
    if (source == playPauseScript)
        return playPause();
    return failure(u"org.freedesktop.DBus.Error.NotSupported"_s,
        u"The script host understands only the player's read-out and play/pause scripts"_s);
}

} // namespace Platform
