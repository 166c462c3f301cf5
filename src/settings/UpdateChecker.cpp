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
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace Qt::StringLiterals;

namespace {

constexpr int feedTimeoutMs = 60'000;

// Errors that stand for the reply's HTTP status, not for a failed exchange: the status is not
// examined, the body decides.
bool isStatusError(QNetworkReply::NetworkError error)
{
    const int code = error;
    return (code >= QNetworkReply::ContentAccessDenied
               && code <= QNetworkReply::UnknownContentError)
        || error == QNetworkReply::ProtocolInvalidOperationError
        || (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError)
        || error == QNetworkReply::ProxyAuthenticationRequiredError;
}

bool isWebLink(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"https"_s || url.scheme() == u"http"_s)
        && !url.host().isEmpty();
}

} // namespace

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
    if (!document.isObject())
        return fail(u"the release feed is not a JSON object"_s);
    const QJsonObject object = document.object();

    const QJsonValue version = object.value("version"_L1);
    if (version.isUndefined() || version.isNull())
        return fail(u"the release feed has no \"version\""_s);
    if (!version.isString())
        return fail(u"\"version\" in the release feed is not a string"_s);

    const QJsonValue url = object.value("url"_L1);
    if (url.isUndefined() || url.isNull())
        return fail(u"the release feed has no \"url\""_s);
    if (!url.isString())
        return fail(u"\"url\" in the release feed is not a string"_s);
    const QUrl link(url.toString(), QUrl::StrictMode);
    if (!isWebLink(link))
        return fail(u"\"url\" in the release feed is not a web link: "_s + url.toString());

    const QJsonValue notes = object.value("notes"_L1);
    if (!notes.isUndefined() && !notes.isNull() && !notes.isString())
        return fail(u"\"notes\" in the release feed is neither a string nor null"_s);

    Release release;
    release.version = version.toString();
    release.url = link;
    if (notes.isString())
        release.notes = notes.toString();
    return release;
}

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
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(feedTimeoutMs);
    QNetworkReply *reply = platform::sharedNetworkAccessManager().get(request);

    auto *check = new UpdateCheck(reply, this);
    connect(reply, &QNetworkReply::finished, this, [this, check, reply] { finish(check, reply); });
    return check;
}

void UpdateChecker::finish(UpdateCheck *check, QNetworkReply *reply)
{
    QString error;
    std::optional<Release> release;
    if (reply->error() != QNetworkReply::NoError && !isStatusError(reply->error()))
        error = reply->errorString();
    else
        release = Release::decode(reply->readAll(), &error);

    if (release) {
        setState(isNewer(release->version, currentVersion()) ? State::available(*release)
                                                             : State::upToDate());
    } else {
        logUpdateCheckFailure(error);
        setState(State::failed());
    }
    Q_EMIT check->finished();
    check->deleteLater();
}

void UpdateChecker::setState(State state)
{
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
    return ApplicationVersion::shortVersion().value_or(u"0"_s);
}

UpdateCheck::UpdateCheck(QNetworkReply *reply, UpdateChecker *checker)
    : QObject(checker)
    , m_reply(reply)
{
    // The exchange ends with its check, also when the checker goes away first.
    reply->setParent(this);
}

void UpdateCheck::cancel()
{
    if (m_reply->isRunning())
        m_reply->abort();
}

void logUpdateCheckFailure(const QString &description)
{
    platform::writeSystemLog(u"Update check failed: "_s + description);
}
