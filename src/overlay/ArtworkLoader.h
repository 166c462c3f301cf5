#pragma once

#include "platform/Network.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// The pill's cover: downloaded afresh for every track change and decoded as a raster image.
// `image` is null while there is no cover; `imageChanged()` follows every write.
class ArtworkLoader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArtworkLoader)

public:
    // Covers are tens or hundreds of kilobytes; the ceiling is far above that.
    static constexpr Platform::TransferLimits transferLimits { 8 * 1024 * 1024,
        std::chrono::seconds(60) };
    // Covers are served at most 640 pixels wide and shown at most 320 points wide. A larger
    // side is no cover: this bounds the decoded image's memory and the GUI thread's time
    // decoding it (some tens of milliseconds at this size).
    static constexpr int maximumSide = 2048;

    explicit ArtworkLoader(QObject *parent = nullptr);
    // Other limits, for tests.
    explicit ArtworkLoader(Platform::TransferLimits limits, QObject *parent = nullptr);
    ~ArtworkLoader() override;

    // No link, or one that does not parse, clears the cover at once and requests nothing.
    // Otherwise one plain GET starts and the cover shown so far stays until it succeeds. A
    // download still running for an earlier call is aborted: its cover would come too late.
    void load(const std::optional<QString> &link);

    [[nodiscard]] const QImage &image() const { return m_image; }

    // PNG and JPEG, and GIF and WebP where Qt's plugins for them are installed, told apart by
    // their first bytes; never a format that can refer to other files (SVG) or anything else
    // the installed plugins read. None when the bytes are no such image or one larger than
    // maximumSide.
    [[nodiscard]] static QImage decodeCover(const QByteArray &bytes);

Q_SIGNALS:
    void imageChanged();

private:
    void onFinished();
    void setImage(QImage image);

    Platform::TransferLimits m_limits;
    QImage m_image;
    std::unique_ptr<Platform::BoundedGet> m_download;
};
