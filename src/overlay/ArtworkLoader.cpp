#include "overlay/ArtworkLoader.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkRequest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The decoded image of the largest accepted cover, up to 8 bytes a pixel (16 bits a channel),
// in megabytes as Qt counts them.
constexpr int allocationLimitMb
    = ArtworkLoader::maximumSide * ArtworkLoader::maximumSide * 8 / (1024 * 1024);

bool startsWith(const QByteArray &bytes, QByteArrayView signature, qsizetype at = 0)
{
    return bytes.size() >= at + signature.size()
        && QByteArrayView(bytes).sliced(at, signature.size()) == signature;
}

bool hasReader(const QByteArray &format)
{
    return QImageReader::supportedImageFormats().contains(format);
}

// The image format the first bytes announce, among the raster formats covers are served in.
QByteArray rasterFormat(const QByteArray &bytes)
{
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n"))
        return "png";
    if (startsWith(bytes, "\xff\xd8\xff"))
        return "jpeg";
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a"))
        return "gif";
    if (startsWith(bytes, "RIFF") && startsWith(bytes, "WEBP", 8))
        return "webp";
    return {};
}

} // namespace

ArtworkLoader::ArtworkLoader(QObject *parent)
    : ArtworkLoader(transferLimits, parent)
{
}

ArtworkLoader::ArtworkLoader(Platform::TransferLimits limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
{
}

ArtworkLoader::~ArtworkLoader() = default;

QImage ArtworkLoader::decodeCover(const QByteArray &bytes)
{
    const QByteArray format = rasterFormat(bytes);
    if (format.isEmpty() || !hasReader(format))
        return {};
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Only the reader of the announced format, never another plugin guessing from the content.
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(allocationLimitMb);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maximumSide || size.height() > maximumSide)
        return {};
    return reader.read();
}

void ArtworkLoader::load(const std::optional<QString> &link)
{
    if (m_download) {
        m_download->disconnect(this);
        m_download.reset(); // aborts it
    }
    const QUrl url = link ? QUrl(*link, QUrl::StrictMode) : QUrl();
    // The link comes from another program on the bus: fetch it from the web only, never from
    // this machine's files or another scheme's handler.
    const bool isWebLink
        = (url.scheme() == u"https"_s || url.scheme() == u"http"_s) && !url.host().isEmpty();
    if (!link || link->isEmpty() || !url.isValid() || !isWebLink) {
        setImage(QImage());
        return;
    }
    m_download = std::make_unique<Platform::BoundedGet>(QNetworkRequest(url), m_limits);
    connect(m_download.get(), &Platform::BoundedGet::finished, this, &ArtworkLoader::onFinished);
}

void ArtworkLoader::onFinished()
{
    // Deleted once it has finished telling.
    Platform::BoundedGet *download = m_download.release();
    download->deleteLater();
    // The status is not looked at: a body that decodes is the cover.
    if (!download->isAnswered())
        return;
    QImage image = decodeCover(download->body());
    if (image.isNull())
        return;
    setImage(std::move(image));
}

void ArtworkLoader::setImage(QImage image)
{
    m_image = std::move(image);
    Q_EMIT imageChanged();
}
