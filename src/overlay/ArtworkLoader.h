#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

class QNetworkReply;

// The pill's cover: downloaded afresh for every track change, decoded by Qt's image readers.
// `image` is null while there is no cover; `imageChanged()` follows every write.
class ArtworkLoader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArtworkLoader)

public:
    explicit ArtworkLoader(QObject *parent = nullptr);
    ~ArtworkLoader() override;

    // No link, or one that does not parse, clears the cover at once and requests nothing.
    // Otherwise one plain GET starts and the cover shown so far stays until it succeeds.
    void load(const std::optional<QString> &link);

    [[nodiscard]] const QImage &image() const { return m_image; }

Q_SIGNALS:
    void imageChanged();

private:
    void onFinished(QNetworkReply &reply, const QString &link);
    void setImage(QImage image);

    QImage m_image;
    // The link of the latest load(); a download for any other link finished too late.
    std::optional<QString> m_currentLink;
};
