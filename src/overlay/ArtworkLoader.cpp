#include "overlay/ArtworkLoader.h"

#include "platform/Network.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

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
    if (!link || link->isEmpty() || !url.isValid()) {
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
