#include "overlay/PillPainter.h"

#include "overlay/BoxBlur.h"
#include "overlay/CoverArt.h"
#include "overlay/PillGlyphs.h"
#include "overlay/VisibleLine.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace PillMetrics;

namespace {

const QColor lineColour = QColor::fromRgbF(0.96f, 0.96f, 0.96f);
constexpr double lineBlurRadius = 6;
constexpr double lineLeastScale = 0.8;
constexpr double shadowMargin = shadowRadius * 1.5 + shadowOffsetY + 2;
// Past this distance from either end the outline is straight and the blur no longer reaches
// the ends, so the shadow is the same in every column there.
constexpr double shadowSideExtent = shape.curvedSideExtent() + shadowRadius * 1.5 + 2;

// Close to a Gaussian of `radius` / 2 deviation; pixels outside are transparent.
void blurImage(QImage &image, int radius)
{
    if (radius >= 1)
        boxBlur(image, std::max(1, radius / 2), BlurEdge::Transparent);
}

// Qt's raster engine hands a transformed image fill of more than about a hundred spans (some
// thirty rows) to its thread pool, and waking the pool every frame costs more than the fill.
// Drawn in bands of whole device rows, each fill stays on this thread with the same pixels:
// the transform and the image's bounds do not change, only the clip.
template<typename Draw>
void drawInRowBands(QPainter &painter, const QRectF &bounds, const Draw &draw)
{
    constexpr int bandRows = 24;
    const QTransform transform = painter.transform();
    const QRect device = transform.mapRect(bounds).toAlignedRect();
    if (device.height() <= bandRows) {
        draw();
        return;
    }
    for (int top = device.top(); top <= device.bottom(); top += bandRows) {
        painter.save();
        painter.setTransform(QTransform());
        painter.setClipRect(QRect(device.left(), top, device.width(), bandRows), Qt::IntersectClip);
        painter.setTransform(transform);
        draw();
        painter.restore();
    }
}

} // namespace

PillPainter::PillPainter()
{
    m_lineFont.setPixelSize(int(lineFontSize));
    m_lineFont.setWeight(QFont::Medium);
    m_artLineFont.setPixelSize(int(artLineFontSize));
    m_artLineFont.setWeight(QFont::DemiBold);
}

void PillPainter::setLineFont(const QFont &font)
{
    m_lineFont = font;
    m_lineCache = {};
}

void PillPainter::setArtLineFont(const QFont &font)
{
    m_artLineFont = font;
    m_artLineCache = {};
}

QRectF PillPainter::waveformBounds(double viewWidth, const PillLayout &layout)
{
    QRectF glyphs;
    if (layout.defaultContentOpacity > 0)
        glyphs = layout.waveform;
    if (layout.artContentOpacity > 0)
        glyphs = glyphs.united(layout.art.waveform);
    // Scaled like the rest of the pill, with a pixel for antialiasing.
    return glyphs.isNull() ? QRectF()
                           : pillToView(viewWidth, layout).mapRect(glyphs).adjusted(-1, -1, 1, 1);
}

QRectF PillPainter::paintedBounds(double viewWidth, const PillLayout &layout)
{
    return pillToView(viewWidth, layout)
        .mapRect(layout.bounds())
        .adjusted(-shadowMargin, -shadowMargin, shadowMargin, shadowMargin);
}

QPainterPath PillPainter::silhouette(double viewWidth, const PillLayout &layout)
{
    return pillToView(viewWidth, layout).map(shape.path(layout.bounds()));
}

void PillPainter::paint(
    QPainter &painter, double viewWidth, const PillFrame &frame, const PillScene &scene)
{
    const PillLayout &layout = frame.layout;
    if (layout.size.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(pillToView(viewWidth, layout), true);

    const QRectF pillRect = layout.bounds();
    if (layout.shadow > 0.001)
        paintShadow(painter, pillRect, std::min(layout.shadow, 1.5));
    painter.fillPath(shape.path(pillRect), Qt::black);

    const double contentOpacity = std::clamp(layout.defaultContentOpacity, 0.0, 1.0);
    if (contentOpacity > 0) {
        painter.setOpacity(contentOpacity);
        for (const PillLineLayer &line : frame.lines)
            paintLine(painter, line, { m_lineFont, m_lineCache });
        if (frame.grabberOpacity > 0) {
            const QRectF &handle = frame.grabberRect;
            painter.setPen(Qt::NoPen);
            painter.setBrush(
                QColor::fromRgbF(1, 1, 1, float(layout.grabberFill * frame.grabberOpacity)));
            painter.drawRoundedRect(handle, handle.height() / 2, handle.height() / 2);
        }
        PillGlyphs::paint(painter, layout.waveform, scene.isPlaying, scene.waveformHovered,
            scene.waveformSeconds);
        painter.setOpacity(1);
    }
    const double artOpacity = std::clamp(layout.artContentOpacity, 0.0, 1.0);
    if (artOpacity > 0) {
        painter.setOpacity(artOpacity);
        paintArtContent(painter, frame, scene);
        painter.setOpacity(1);
    }
    paintArtwork(painter, layout, scene);
    painter.restore();
    m_lineCache.keepPainted();
    m_artLineCache.keepPainted();
}

void PillPainter::paintWaveforms(
    QPainter &painter, double viewWidth, const PillFrame &frame, const PillScene &scene)
{
    const PillLayout &layout = frame.layout;
    painter.save();
    painter.fillRect(waveformBounds(viewWidth, layout), Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(pillToView(viewWidth, layout), true);
    for (const auto &[opacity, glyph] :
        { std::pair { layout.defaultContentOpacity, layout.waveform },
            std::pair { layout.artContentOpacity, layout.art.waveform } }) {
        if (opacity > 0) {
            painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
            PillGlyphs::paint(
                painter, glyph, scene.isPlaying, scene.waveformHovered, scene.waveformSeconds);
        }
    }
    painter.restore();
}

void PillPainter::paintArtContent(QPainter &painter, const PillFrame &frame, const PillScene &scene)
{
    const PillLayout &layout = frame.layout;
    PillGlyphs::paint(painter, layout.art.waveform, scene.isPlaying, scene.waveformHovered,
        scene.waveformSeconds);

    for (const PillLineLayer &line : frame.artLines)
        paintLine(painter, line, { m_artLineFont, m_artLineCache }, layout.art.anchor.width());

    const QRectF &handle = layout.art.grabber;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, float(layout.grabberFill)));
    painter.drawRoundedRect(handle, handle.height() / 2, handle.height() / 2);
}

void PillPainter::paintArtwork(QPainter &painter, const PillLayout &layout, const PillScene &scene)
{
    const ArtworkPlacement &artwork = layout.artwork;
    const QRectF &frame = artwork.frame;
    const QSizeF deviceSize
        = painter.deviceTransform().mapRect(frame).size() * std::max(artwork.scale, 1.0);
    CoverArt::paintCover(painter, frame, CoverArt::levelFor(scene.cover.levels, deviceSize),
        artwork.radius, artwork.scale, artwork.degrees);
    if (artwork.captionOpacity > 0) {
        painter.save();
        painter.setOpacity(painter.opacity() * artwork.captionOpacity);
        CoverArt::paintCaption(
            painter, frame, artwork.radius, scene.cover.backdrop, scene.artist, scene.title);
        painter.restore();
    }
}

void PillPainter::paintShadow(QPainter &painter, const QRectF &pillRect, double amount)
{
    // The shadow is made for a short pill and its uniform middle stretched to the real width, so
    // that a pill changing width does not blur a new image each frame.
    const int margin = int(shadowMargin);
    const int side = int(shadowSideExtent);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int radius = int(std::lround(shadowRadius * std::min(amount, 1.0) / 2)) * 2;
    const int height = int(std::ceil(pillRect.height()));
    const QImage &shadow = shadowImage(height, radius, dpr);
    const double top = pillRect.top() - margin + shadowOffsetY * amount;
    const double h = height + 2 * margin;
    const double edge = margin + side;
    const int imageEdge = int(std::lround(edge * dpr));
    const int imageHeight = shadow.height();
    const int imageWidth = shadow.width();
    painter.save();
    painter.setOpacity(shadowOpacity * std::clamp(amount, 0.0, 1.0));
    const double left = pillRect.left() - margin;
    const double width = pillRect.width() + 2 * margin;
    drawInRowBands(painter, QRectF(left, top, width, h), [&] {
        painter.drawImage(QRectF(left, top, edge, h), shadow, QRectF(0, 0, imageEdge, imageHeight));
        painter.drawImage(QRectF(left + edge, top, std::max(0.0, width - 2 * edge), h), shadow,
            QRectF(imageEdge, 0, imageWidth - 2 * imageEdge, imageHeight));
        painter.drawImage(QRectF(left + width - edge, top, edge, h), shadow,
            QRectF(imageWidth - imageEdge, 0, imageEdge, imageHeight));
    });
    painter.restore();
}

const QImage &PillPainter::shadowImage(int height, int radius, qreal dpr)
{
    ++m_shadowUses;
    for (ShadowImage &kept : m_shadows) {
        if (kept.height == height && kept.radius == radius && kept.dpr == dpr) {
            kept.lastUse = m_shadowUses;
            return kept.image;
        }
    }
    constexpr size_t kept = 32;
    if (m_shadows.size() >= kept) {
        m_shadows.erase(std::min_element(
            m_shadows.begin(), m_shadows.end(),
            [](const ShadowImage &a, const ShadowImage &b) { return a.lastUse < b.lastUse; }));
    }
    const int margin = int(shadowMargin);
    const int width = 2 * int(shadowSideExtent) + 2;
    // Black throughout, so blurring the coverage alone is enough.
    QImage image(QSize(width + 2 * margin, height + 2 * margin) * dpr, QImage::Format_Alpha8);
    image.fill(0);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.fillPath(shape.path(QRectF(margin, margin, width, height)), Qt::black);
    }
    // Kept as coverage alone: it draws as black, at a quarter of the memory.
    blurImage(image, int(radius * dpr));
    m_shadows.push_back({ std::move(image), height, radius, dpr, m_shadowUses });
    return m_shadows.back().image;
}

void PillPainter::paintLine(
    QPainter &painter, const PillLineLayer &line, LineStyle style, double elideWidth)
{
    const QString text = shownText(line.text, style, elideWidth);
    const double phase = line.phase;
    const QRectF &rect = line.frame;
    if (phase >= 0.999 && phase <= 1.001) {
        painter.setFont(style.font);
        painter.setPen(lineColour);
        painter.drawText(
            rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
        return;
    }
    const double opacity = std::clamp(phase, 0.0, 1.0);
    if (opacity <= 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const LineCache::Images &images = lineImages(text, dpr, style);
    const double scale = lineLeastScale + (1 - lineLeastScale) * phase;
    const double blur = std::clamp(1 - phase, 0.0, 1.0);

    painter.save();
    painter.translate(rect.center());
    painter.scale(scale, scale);
    const QPointF topLeft(-rect.width() / 2 - images.margin, -rect.height() / 2 - images.margin);
    const double base = painter.opacity();
    drawInRowBands(painter, QRectF(topLeft, images.sharp.deviceIndependentSize()), [&] {
        painter.setOpacity(base * opacity * (1 - blur));
        painter.drawImage(topLeft, images.sharp);
        painter.setOpacity(base * opacity * blur);
        painter.drawImage(topLeft, images.blurred);
    });
    painter.restore();
}

QString PillPainter::shownText(const QString &line, LineStyle style, double elideWidth)
{
    std::vector<LineCache::Shown> &kept = style.cache.shown;
    for (LineCache::Shown &shown : kept) {
        if (shown.elideWidth == elideWidth && shown.line == line) {
            shown.painted = true;
            return shown.text;
        }
    }
    // A transition shows a few lines at once.
    constexpr size_t keptLines = 4;
    if (kept.size() >= keptLines)
        kept.erase(kept.begin());
    QString text = VisibleLine::start(line, style.font, VisibleLine::drawnReach).text;
    if (elideWidth > 0)
        text = QFontMetricsF(style.font).elidedText(text, Qt::ElideRight, elideWidth);
    kept.push_back({ line, elideWidth, text });
    return text;
}

void PillPainter::LineCache::keepPainted()
{
    std::erase_if(
        shown, [](Shown &line) { return !std::exchange(line.painted, false); });
}

const PillPainter::LineCache::Images &PillPainter::lineImages(
    const QString &text, qreal dpr, LineStyle style)
{
    LineCache &cache = style.cache;
    ++cache.uses;
    for (LineCache::Images &kept : cache.images) {
        if (kept.dpr == dpr && kept.text == text) {
            kept.lastUse = cache.uses;
            return kept;
        }
    }
    // Only the lines of the running transition are kept.
    constexpr size_t keptImages = 4;
    if (cache.images.size() >= keptImages) {
        cache.images.erase(std::min_element(
            cache.images.begin(), cache.images.end(),
            [](const auto &a, const auto &b) { return a.lastUse < b.lastUse; }));
    }
    const QFontMetricsF metrics(style.font);
    const int margin = int(lineBlurRadius * 2);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    const QSize size(int(std::ceil(textSize.width())) + 2 * margin,
        int(std::ceil(textSize.height())) + 2 * margin);
    LineCache::Images images { text, dpr, {}, {}, margin, cache.uses };
    images.sharp = QImage(size * dpr, QImage::Format_ARGB32_Premultiplied);
    images.sharp.fill(Qt::transparent);
    {
        QPainter p(&images.sharp);
        p.scale(dpr, dpr);
        p.setFont(style.font);
        p.setPen(lineColour);
        p.drawText(QRectF(QPointF(margin, margin), textSize),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
    }
    images.blurred = images.sharp.copy();
    blurImage(images.blurred, int(lineBlurRadius * dpr));
    images.sharp.setDevicePixelRatio(dpr);
    images.blurred.setDevicePixelRatio(dpr);
    cache.images.push_back(std::move(images));
    return cache.images.back();
}
