#pragma once

#include "overlay/CoverArt.h"
#include "overlay/PillAnimator.h"
#include "overlay/PillGlyphs.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>

#include <array>
#include <optional>
#include <vector>

class QPainter;

// What the pill draws besides its animated frame.
struct PillScene {
    bool isPlaying = false;
    bool waveformHovered = false;
    // The waveform's looping highlight, in seconds of its own clock.
    double waveformSeconds = 0;
    // Empty while the placeholder shows.
    CoverArt::Artwork cover;
    QString artist;
    QString title;
};

// Paints an animated pill frame. Keeps the few images that animations need (the shadow, the
// lines while they blur in or out, the fill and cover that stay still around them) so that a
// frame costs little to paint.
class PillPainter
{
public:
    PillPainter();

    void setLineFont(const QFont &font);
    [[nodiscard]] const QFont &lineFont() const { return m_lineFont; }
    void setArtLineFont(const QFont &font);
    [[nodiscard]] const QFont &artLineFont() const { return m_artLineFont; }

    // Paints the frame in view coordinates. With `exposed` (view coordinates) it leaves out
    // the parts drawn wholly outside it; what it paints inside is the same either way.
    void paint(QPainter &painter, double viewWidth, const PillFrame &frame,
        const PillScene &scene = {}, const QRectF &exposed = {});

    // Where the play-state glyphs are drawn in view coordinates, at most one per content; the
    // only part that changes while the waveform's highlight loops.
    [[nodiscard]] static QRectF waveformBounds(double viewWidth, const PillLayout &layout);

    // Everything the frame draws, in view coordinates: the pill and its shadow, the lines as
    // they blur and scale in and out, the grabbers, the art content also beyond the pill while
    // its height springs, and the floating cover turned and scaled. What a frame leaves outside
    // stays transparent, so repainting this area of the frame before and of the frame after
    // brings a window from one to the other.
    [[nodiscard]] static QRectF drawnBounds(double viewWidth, const PillFrame &frame);
    // What differs between two frames one after the other, in view coordinates: when only the
    // lines moved, their areas alone; otherwise everything either draws.
    [[nodiscard]] static QRegion changedArea(
        double viewWidth, const PillFrame &before, const PillFrame &after);
    // The scaled outline in view coordinates.
    [[nodiscard]] static QPainterPath silhouette(double viewWidth, const PillLayout &layout);

private:
    // The few lines painted lately: what of each is drawn, and its images while it blurs in or
    // out. Both are bounded by what a window can show, however long the line.
    struct LineCache {
        struct Shown {
            QString line;
            double elideWidth = 0;
            QString text;
            bool painted = true;
            // Where the text's pixels lie, from the start of its baseline; measured when first
            // needed.
            std::optional<QRectF> ink;
        };
        struct Images {
            QString text;
            qreal dpr = 0;
            QImage sharp;
            QImage blurred;
            int margin = 0;
            quint64 lastUse = 0;
            // Both at a frame's opacities, where no transform is yet.
            QImage mixed;
        };
        std::vector<Shown> shown;
        std::vector<Images> images;
        quint64 uses = 0;
        // Forgets the lines that the frame just painted did not show, long texts included.
        void keepPainted();
    };
    struct LineStyle {
        const QFont &font;
        LineCache &cache;
    };

    // The parts' own bounds, in the pill's coordinates.
    [[nodiscard]] static QRectF shadowBounds(const PillLayout &layout);
    [[nodiscard]] static QRectF lineBounds(const PillLineLayer &line);
    [[nodiscard]] static QRectF artworkBounds(const ArtworkPlacement &artwork);

    // Whether a part drawn within a rectangle of the pill's coordinates reaches what a paint
    // exposes.
    struct Exposure {
        QTransform toView;
        QRectF area;
        [[nodiscard]] bool shows(const QRectF &bounds) const;
    };

    void paintShadow(QPainter &painter, const PillLayout &layout);
    // In the pill's own coordinates, as all of the private painting below. A positive
    // `elideWidth` ends a longer line with an ellipsis there.
    void paintLine(QPainter &painter, const PillLineLayer &line, LineStyle style,
        const Exposure &exposure, double elideWidth = 0);
    [[nodiscard]] static LineCache::Shown &shownText(
        const QString &line, LineStyle style, double elideWidth);
    LineCache::Images &lineImages(const QString &text, qreal dpr, LineStyle style);
    // True when it left out a line that the exposed area does not reach.
    bool paintArtContent(QPainter &painter, const PillFrame &frame, const PillScene &scene,
        const Exposure &exposure);
    void paintArtwork(QPainter &painter, const PillLayout &layout, const PillScene &scene,
        const QRect &exposedDevice);

    // The play-state glyph through a kept image of its device pixels: it steps five times a
    // second in the same place.
    void paintGlyph(QPainter &painter, const QRectF &frame, const PillScene &scene);
    struct GlyphImage {
        QImage image;
        QPoint origin;
        // What the image depends on: the glyph, its bars' levels, its frame and where that lies
        // on the device pixels.
        bool isPlaying = false;
        bool hovered = false;
        std::array<double, PillGlyphs::waveformBarCount> levels {};
        QSizeF size;
        QTransform toDevice;
        QPointF subpixel;
        quint64 lastUse = 0;
    };
    std::vector<GlyphImage> m_glyphs;
    quint64 m_glyphUses = 0;
    // A still part's device pixels, kept while paint after paint draws it alike: a line change
    // repaints the lines' area every frame, and there the pill's fill and the cover beside the
    // line cost a copy. A part that changes every frame (a hover, a morph) is drawn directly,
    // which costs less than an image per frame.
    struct PartKey {
        // What the pixels depend on: the part's size and look, its scale on the device and where
        // it lies within the device pixels, not on which whole pixel that is.
        QSizeF size;
        double radius = 0;
        qint64 source = 0;
        QTransform toDevice;
        QPointF subpixel;
        friend bool operator==(const PartKey &, const PartKey &) = default;
    };
    struct KeptPart {
        std::optional<PartKey> lastPainted;
        PartKey key;
        QImage image;
    };
    // Draws the part within `bounds` (mapped to the device by `toDevice`) from its kept image,
    // made by `paintPart` when missing, if the paint before drew it alike. False when the caller
    // must paint it directly.
    template<typename Paint>
    static bool paintKept(QPainter &painter, KeptPart &kept, const QTransform &toDevice,
        const QRectF &bounds, PartKey key, QImage::Format format, const QRect &exposedDevice,
        const Paint &paintPart);
    KeptPart m_keptPill;
    KeptPart m_keptCover;

    // The black pill, within `exposedDevice` (device pixels) when that is not empty.
    void fillPill(QPainter &painter, const QRectF &rect, const QRect &exposedDevice);
    // The black pill's outline for the size last painted.
    const QPainterPath &pillPath(const QRectF &rect);
    QRectF m_pillPathRect;
    QPainterPath m_pillPath;

    QFont m_lineFont;
    LineCache m_lineCache;
    QFont m_artLineFont;
    LineCache m_artLineCache;
    struct ShadowImage {
        QImage image;
        int height = -1;
        int radius = -1;
        qreal dpr = 0;
        quint64 lastUse = 0;
    };
    const QImage &shadowImage(int height, int radius, qreal dpr);

    // A hover passes through the same few heights and blur steps each time; keeping each one's
    // image spares a blur per frame.
    std::vector<ShadowImage> m_shadows;
    quint64 m_shadowUses = 0;
};
