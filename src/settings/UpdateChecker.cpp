/*
 * Fetches the release feed, decodes it and publishes whether it names a newer version than the
 * running one. check() publishes `checking` and starts an exchange held by an UpdateCheck; when
 * that exchange ends, finish() turns its body or error into the next state, announces it, and only
 * then signals and discards the handle. Overlapping checks share the one m_state, so the last to
 * publish decides what is shown.
 */
#include "settings/UpdateChecker.h"

#include "platform/Network.h"
#include "platform/SystemLog.h"
#include "settings/AppInfo.h"
#include "settings/ApplicationVersion.h"
#include "settings/LinkOpener.h"
#include "settings/VersionComparison.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkRequest>

using namespace Qt::StringLiterals;

namespace {

bool isWebLink(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"https"_s || url.scheme() == u"http"_s)
        && !url.host().isEmpty();
}

} // namespace

// Fields are checked in a fixed order and the first failure returns, so `error` describes one
// problem. On success it is left untouched.
std::optional<UpdateChecker::Release> UpdateChecker::Release::decode(
    const QByteArray &json, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<Release> {
        if (error)
            *error = why;
        return std::nullopt;
    };

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(u"the release feed is not JSON (%1 at offset %2)"_s.arg(
            parseError.errorString(), QString::number(parseError.offset)));
    // An array at the top level is well-formed JSON and gets past the parse check.
    if (!document.isObject())
        return fail(u"the release feed is not a JSON object"_s);
    const QJsonObject object = document.object();

    const QJsonValue version = object.value("version"_L1);
    if (version.isUndefined() || version.isNull())
        return fail(u"the release feed has no \"version\""_s);
    // toString() would quietly turn a number into an empty string, so the type is checked first.
    if (!version.isString())
        return fail(u"\"version\" in the release feed is not a string"_s);

    const QJsonValue url = object.value("url"_L1);
    if (url.isUndefined() || url.isNull())
        return fail(u"the release feed has no \"url\""_s);
    if (!url.isString())
        return fail(u"\"url\" in the release feed is not a string"_s);
    // Strict parsing makes a link with, say, a raw space invalid instead of repairing it.
    const QUrl link(url.toString(), QUrl::StrictMode);
    if (!isWebLink(link))
        return fail(u"\"url\" in the release feed is not a web link: "_s + url.toString());

    const QJsonValue notes = object.value("notes"_L1);
    if (!notes.isUndefined() && !notes.isNull() && !notes.isString())
        return fail(u"\"notes\" in the release feed is neither a string nor null"_s);

    Release release;
    release.version = version.toString();
    release.url = link;
    // An empty string stays a present, empty note; null and a missing key leave the optional
    // unset.
    if (notes.isString())
        release.notes = notes.toString();
    return release;
}

// The one factory that fills m_release, so Available comes with a release. openDownload()
// dereferences it on that ground.
UpdateChecker::State UpdateChecker::State::available(Release release)
{
    State state(Kind::Available);
    state.m_release = std::move(release);
    return state;
}

UpdateChecker *UpdateChecker::shared()
{
    static auto *const checker = new UpdateChecker(AppInfo::updateFeedURL());
    return checker;
}

UpdateChecker::UpdateChecker(QUrl feedUrl, QObject *parent)
    : QObject(parent)
    , m_feedUrl(std::move(feedUrl))
{
}

UpdateChecker::~UpdateChecker() = default;

UpdateCheck *UpdateChecker::check()
{
    setState(State::checking());

    QNetworkRequest request(m_feedUrl);
    // The answer must come from the server: a cached feed could hide a release.
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    auto *check = new UpdateCheck(request, m_limits, this);
    connect(&check->m_get, &Platform::BoundedGet::finished, this, [this, check] { finish(check); });
    return check;
}

void UpdateChecker::finish(UpdateCheck *check)
{
    // The status is not examined: a body that decodes is the feed.
    QString error;
    std::optional<Release> release;
    if (!check->m_get.isAnswered())
        error = check->m_get.errorString();
    else
        release = Release::decode(check->m_get.body(), &error);

    if (release) {
        // The comparison is strict, so an equal or older feed version means up to date.
        setState(isNewer(release->version, currentVersion()) ? State::available(*release)
                                                             : State::upToDate());
    } else {
        logUpdateCheckFailure(error);
        setState(State::failed());
    }
    Q_EMIT check->finished();
    // This runs inside a signal of m_get, a member of the check. Deleting the check at once would
    // destroy the sender while it is still emitting.
    check->deleteLater();
}

void UpdateChecker::setState(State state)
{
    // There is no comparison with the old state: two overlapping checks emit stateChanged for
    // `checking` twice.
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void UpdateChecker::openDownload() const
{
    if (m_state.kind() == State::Kind::Available)
        LinkOpener::open(m_state.release()->url);
}

QString UpdateChecker::currentVersion()
{
    // Against "0" a feed version such as "1.2" counts as newer, since its first run 1 exceeds 0.
    return ApplicationVersion::shortVersion().value_or(u"0"_s);
}

UpdateCheck::UpdateCheck(
    const QNetworkRequest &request, Platform::TransferLimits limits, UpdateChecker *checker)
    : QObject(checker)
    , m_get(request, limits) // the exchange ends with its check, also when the checker goes first
{
}

void UpdateCheck::cancel()
{
    // No state is set here; publishing the outcome is left to finish().
    m_get.abort();
}

void logUpdateCheckFailure(const QString &description)
{
    Platform::writeSystemLog(u"Update check failed: "_s + description);
}
