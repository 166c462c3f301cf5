#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

// Painting of the cover that floats over the pill, and of the caption laid on it in the art
// state. Free of widgets, so the pixels are checked on plain images.
namespace CoverArt {

// Shown while there is no cover: opaque sRGB grey 0.11.
[[nodiscard]] QColor placeholderColour();

// The part of `cover` that fills `target` when scaled to cover it with its aspect ratio kept.
[[nodiscard]] QRectF filledSource(QSizeF cover, QSizeF target);

// The cover at falling sizes, each half the one before down to a few pixels, premultiplied.
// A small frame samples a small level instead of skipping most pixels of a large one.
[[nodiscard]] QList<QImage> levels(const QImage &cover);
// The smallest level that still covers `deviceSize`; null for no levels.
[[nodiscard]] QImage levelFor(const QList<QImage> &levels, QSizeF deviceSize);

// A small blurred copy of the cover, scaled to fill a square; the caption's backdrop. Made
// once per cover, stretched over the cover's frame when painted.
[[nodiscard]] QImage blurredBackdrop(const QImage &cover);

// What the pill paints of a cover, derived once when the cover arrives: its levels and the
// caption's backdrop. Empty while the placeholder shows.
struct Artwork {
    QList<QImage> levels;
    QImage backdrop;

    [[nodiscard]] static Artwork of(const QImage &cover);
};

// The cover (or the placeholder) filling `frame`, clipped to a rounded rectangle of `radius`,
// scaled by `scale` and turned by `degrees` about the frame's centre.
void paintCover(QPainter &painter, const QRectF &frame, const QImage &cover, double radius,
    double scale = 1.0, double degrees = 0.0);

// The caption's height for the two texts in their fonts and paddings.
[[nodiscard]] double captionHeight();

// The artist and title along the bottom edge of `coverFrame`, on the blurred backdrop under
// black at 0.2, clipped with the cover's rounded bottom corners of `radius`.
void paintCaption(QPainter &painter, const QRectF &coverFrame, double radius,
    const QImage &backdrop, const QString &artist, const QString &title);

} // namespace CoverArt
