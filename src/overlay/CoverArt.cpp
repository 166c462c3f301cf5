/*
 * Prepares a cover for painting and paints it with its caption. Artwork::of() does the costly work
 * once per cover: a chain of halved copies, from which levelFor() picks one for a given frame, and
 * a small blurred square for the caption. paintCover() and paintCaption() then only crop, clip and
 * draw, and both restore the painter's state. filledSource() supplies the centred crop wherever a
 * cover must fill a shape of other proportions.
 */
#include "overlay/CoverArt.h"

#include "overlay/BoxBlur.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace CoverArt {

namespace {

constexpr double captionPadding = 16;
constexpr double captionSpacing = 2;
constexpr int backdropSide = 64;
// The backdrop is stretched when painted, which widens the blur: over a frame 320 wide, each of
// its 64 pixels covers 5 units, so a radius of 2 acts like 10.
constexpr int blurRadius = 2; // in backdrop pixels, three box passes

QFont captionFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Built at first use, not at program start, because Qt's fonts need the application object to
// exist.
const QFont &artistFont()
{
    static const QFont font = captionFont(11, QFont::Medium);
    return font;
}

const QFont &titleFont()
{
    static const QFont font = captionFont(14, QFont::DemiBold);
    return font;
}

} // namespace

QColor placeholderColour()
{
    return QColor::fromRgbF(0.11f, 0.11f, 0.11f);
}

QRectF filledSource(QSizeF cover, QSizeF target)
{
    // An empty size would lead to a division by zero below.
    if (cover.isEmpty() || target.isEmpty())
        return QRectF(QPointF(), cover);
    // The larger ratio makes the cover fill both directions, and the excess is cut equally from
    // two sides. A 640 by 480 cover in a 320 by 320 target scales by 2/3, so the part used is 480
    // by 480, starting at x = 80.
    const double scale = std::max(target.width() / cover.width(), target.height() / cover.height());
    const QSizeF shown(target.width() / scale, target.height() / scale);
    return QRectF(
        QPointF((cover.width() - shown.width()) / 2, (cover.height() - shown.height()) / 2), shown);
}

QList<QImage> levels(const QImage &cover)
{
    QList<QImage> result;
    if (cover.isNull())
        return result;
    QImage level = cover.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (;;) {
        result.append(level);
        // Halving goes on while both sides are at least 16, so no side shrinks to nothing. A cover
        // 640 pixels square yields 640, 320, 160, 80, 40, 20 and 10.
        if (level.width() < 16 || level.height() < 16)
            break;
        level = level.scaled(level.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return result;
}

QImage levelFor(const QList<QImage> &levels, QSizeF deviceSize)
{
    // Searches from the smallest level up for one whose visible part need not be enlarged. With
    // square levels of 640, 320 and 160 and a 200 by 100 target, the last offers only 160 by 80,
    // so 320 is chosen. If even the largest is too small, it is returned anyway.
    for (qsizetype i = levels.size() - 1; i >= 0; --i) {
        const QImage &level = levels.at(i);
        const QRectF used = filledSource(level.size(), deviceSize);
        if (used.width() >= deviceSize.width() && used.height() >= deviceSize.height())
            return level;
    }
    return levels.isEmpty() ? QImage() : levels.constFirst();
}

QImage blurredBackdrop(const QImage &cover)
{
    if (cover.isNull())
        return QImage();
    // A target of 1 by 1 stands for any square: only its proportions matter for the crop.
    const QRectF source = filledSource(cover.size(), QSizeF(1, 1));
    QImage small
        = cover.copy(source.toAlignedRect())
              .scaled(backdropSide, backdropSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Extended edges keep the border of an opaque cover opaque; transparent ones would let it fade
    // where the caption meets the cover's sides.
    boxBlur(small, blurRadius, BlurEdge::Extended);
    return small;
}

Artwork Artwork::of(const QImage &cover)
{
    // The qualified name is needed because the member `levels` hides the function of that name
    // here.
    return { CoverArt::levels(cover), blurredBackdrop(cover) };
}

void paintCover(QPainter &painter, const QRectF &frame, const QImage &cover, double radius,
    double scale, double degrees)
{
    if (frame.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = frame.center();
    // Painter transforms apply to the drawing in reverse order: the centre moves to the origin, is
    // scaled and turned there, then moves back. The clip is set afterwards, so it turns with the
    // cover.
    painter.translate(centre);
    painter.rotate(degrees);
    painter.scale(scale, scale);
    painter.translate(-centre);

    QPainterPath clip;
    clip.addRoundedRect(frame, radius, radius);
    if (cover.isNull()) {
        painter.fillPath(clip, placeholderColour());
    } else {
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.drawImage(frame, cover, filledSource(cover.size(), frame.size()));
    }
    painter.restore();
}

double captionHeight()
{
    return captionPadding + QFontMetricsF(artistFont()).height() + captionSpacing
        + QFontMetricsF(titleFont()).height() + captionPadding;
}

void paintCaption(QPainter &painter, const QRectF &coverFrame, double radius,
    const QImage &backdrop, const QString &artist, const QString &title)
{
    // On a frame shorter than the caption the band shrinks to the frame, and the clip cuts off
    // text that runs past it.
    const double height = std::min(captionHeight(), coverFrame.height());
    const QRectF band(coverFrame.left(), coverFrame.bottom() - height, coverFrame.width(), height);
    if (band.isEmpty())
        return;

    // Square top corners, the cover's rounded ones at the bottom.
    QPainterPath shape;
    // The shape starts one radius above the band, so its upper roundings lie in the strip that is
    // then subtracted. For a band from 100 to 160 and radius 14, it spans 86 to 160 and loses 86
    // to 100.
    shape.addRoundedRect(band.adjusted(0, -radius, 0, 0), radius, radius);
    QPainterPath top;
    top.addRect(band.adjusted(0, -radius, 0, -height));
    shape = shape.subtracted(top);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(shape, Qt::IntersectClip);
    if (!backdrop.isNull())
        painter.drawImage(coverFrame, backdrop);
    else
        painter.fillRect(band, placeholderColour());
    // The dark, slightly grey veil of a heads-up panel, then the caption's own shade.
    painter.fillRect(band, QColor::fromRgbF(0.12f, 0.12f, 0.12f, 0.45f));
    painter.fillRect(band, QColor::fromRgbF(0, 0, 0, 0.2f));

    const double textWidth = std::max(0.0, band.width() - 2 * captionPadding);
    const QFontMetricsF artistMetrics(artistFont());
    const QFontMetricsF titleMetrics(titleFont());
    const QRectF artistLine(band.left() + captionPadding, band.top() + captionPadding, textWidth,
        artistMetrics.height());
    const QRectF titleLine(
        artistLine.left(), artistLine.bottom() + captionSpacing, textWidth, titleMetrics.height());

    painter.setFont(artistFont());
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.75f));
    painter.drawText(artistLine, Qt::AlignCenter | Qt::TextSingleLine,
        artistMetrics.elidedText(artist, Qt::ElideRight, textWidth));
    painter.setFont(titleFont());
    painter.setPen(Qt::white);
    painter.drawText(titleLine, Qt::AlignCenter | Qt::TextSingleLine,
        titleMetrics.elidedText(title, Qt::ElideRight, textWidth));
    painter.restore();
}

} // namespace CoverArt
