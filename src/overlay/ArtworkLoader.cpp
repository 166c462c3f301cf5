#include "overlay/ArtworkLoader.h"

#include "platform/Network.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// An HTTP error status still carries a body, which is decoded like any other; only a failed
// transfer (refused, reset, cut short, timed out) ends the download without a look at the data.
bool transferFailed(const QNetworkReply &reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError)
        return false;
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return true;
    const bool statusError = (error >= QNetworkReply::ContentAccessDenied
                                 && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError
            && error <= QNetworkReply::UnknownServerError);
    return !statusError;
}

// The session's own idle limit for a request elsewhere; Qt waits forever by default.
constexpr int TransferTimeoutMs = 60'000;

} // namespace

ArtworkLoader::ArtworkLoader(QObject *parent)
    : QObject(parent)
{
}

ArtworkLoader::~ArtworkLoader() = default;

void ArtworkLoader::load(const std::optional<QString> &link)
{
    m_currentLink = link;
    const QUrl url = link ? QUrl(*link, QUrl::StrictMode) : QUrl();
    // The link comes from another program on the bus: fetch it from the web only, never from
    // this machine's files or another scheme's handler.
    const bool isWebLink
        = (url.scheme() == u"https"_s || url.scheme() == u"http"_s) && !url.host().isEmpty();
    if (!link || link->isEmpty() || !url.isValid() || !isWebLink) {
        setImage(QImage());
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(TransferTimeoutMs);
    QNetworkReply *reply = platform::sharedNetworkAccessManager().get(request);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::finished, this,
        [this, reply, requested = *link] { onFinished(*reply, requested); });
}

void ArtworkLoader::onFinished(QNetworkReply &reply, const QString &link)
{
    if (link != m_currentLink || transferFailed(reply))
        return;
    QImage image = QImage::fromData(reply.readAll());
    if (image.isNull())
        return;
    setImage(std::move(image));
}

void ArtworkLoader::setImage(QImage image)
{
    m_image = std::move(image);
    Q_EMIT imageChanged();
}
