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
// A line draws within its frame grown by this much, the room its blur needs.
constexpr double lineMargin = lineBlurRadius * 2;
constexpr double shadowMargin = shadowRadius * 1.5 + shadowOffsetY + 2;
// Past this distance from either end the outline is straight and the blur no longer reaches
// the ends, so the shadow is the same in every column there.
constexpr double shadowSideExtent = shape.curvedSideExtent() + shadowRadius * 1.5 + 2;

// Where a part drawn within `device` (device pixels) lies on the device's grid: the whole pixel
// its image starts at, how far into that pixel the part begins, and the image's size.
struct OnDevice {
    QPoint origin;
    QPointF subpixel;
    QSize size;
};

OnDevice onDevice(const QRectF &device)
{
    const QPoint origin(int(std::floor(device.left())), int(std::floor(device.top())));
    return { origin, device.topLeft() - QPointF(origin),
        QSize(int(std::ceil(device.right())) - origin.x() + 1,
            int(std::ceil(device.bottom())) - origin.y() + 1) };
}

// From here on the painter draws in the device's own pixels.
void drawInDevicePixels(QPainter &painter)
{
    painter.setWorldTransform(
        (painter.worldTransform().inverted() * painter.deviceTransform()).inverted());
}

// Close to a Gaussian of `radius` / 2 deviation; pixels outside are transparent.
void blurImage(QImage &image, int radius)
{
    if (radius >= 1)
        boxBlur(image, std::max(1, radius / 2), BlurEdge::Transparent);
}

// The text is one colour at each pixel's coverage: blurring the coverage alone is enough.
QImage blurredLine(const QImage &sharp, int radius)
{
    if (radius < 1)
        return sharp.copy();
    return blurredOneColour(
        sharp, lineColour.rgba(), std::max(1, radius / 2), BlurEdge::Transparent);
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

namespace {

// A line's steady phase draws its text straight; the others draw its images, scaled.
bool isSteady(double phase)
{
    return phase >= 0.999 && phase <= 1.001;
}

// Antialiased edges and smooth scaling touch the pixels a part's edges run through, and no
// further than one more.
QRectF padded(const QRectF &bounds)
{
    return bounds.adjusted(-1, -1, 1, 1);
}

// The frame grown by the line's margin, its images' size rounded up as they are made. A line
// laid out at the widest goes on past its frame's end, as far as any window shows of it.
QRectF lineArea(const QRectF &frame)
{
    constexpr double pastAnyWindow = 1e6;
    const double width
        = frame.width() >= VisibleLine::maxWidth - 1e-6 ? pastAnyWindow : std::ceil(frame.width());
    return { frame.topLeft() - QPointF(lineMargin, lineMargin),
        QSizeF(width + 2 * lineMargin, std::ceil(frame.height()) + 2 * lineMargin) };
}

} // namespace

bool PillPainter::Exposure::shows(const QRectF &bounds) const
{
    return area.isEmpty() || padded(toView.mapRect(bounds)).intersects(area);
}

QRectF PillPainter::shadowBounds(const PillLayout &layout)
{
    const double amount = std::min(layout.shadow, 1.5);
    const QRectF pill = layout.bounds();
    return { pill.left() - shadowMargin, pill.top() - shadowMargin + shadowOffsetY * amount,
        pill.width() + 2 * shadowMargin, std::ceil(pill.height()) + 2 * shadowMargin };
}

QRectF PillPainter::lineBounds(const PillLineLayer &line)
{
    const QRectF area = lineArea(line.frame);
    if (isSteady(line.phase))
        return area;
    // Scaled about the frame's centre.
    const double scale = lineLeastScale + (1 - lineLeastScale) * line.phase;
    const QPointF centre = line.frame.center();
    return { centre + (area.topLeft() - centre) * scale, area.size() * scale };
}

namespace {

// The cover's frame scaled and turned about its centre.
QTransform coverTurn(const ArtworkPlacement &artwork)
{
    const QPointF centre = artwork.frame.center();
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(artwork.degrees);
    turn.scale(artwork.scale, artwork.scale);
    turn.translate(-centre.x(), -centre.y());
    return turn;
}

} // namespace

QRectF PillPainter::artworkBounds(const ArtworkPlacement &artwork)
{
    const QTransform turn = coverTurn(artwork);
    // The caption lies on the cover's frame, neither turned nor scaled.
    return turn.mapRect(artwork.frame).united(artwork.frame);
}

QRectF PillPainter::drawnBounds(double viewWidth, const PillFrame &frame)
{
    const PillLayout &layout = frame.layout;
    if (layout.size.isEmpty())
        return {};
    QRectF bounds = layout.bounds();
    if (layout.shadow > 0.001)
        bounds |= shadowBounds(layout);
    if (layout.defaultContentOpacity > 0) {
        for (const PillLineLayer &line : frame.lines)
            bounds |= lineBounds(line);
        if (frame.grabberOpacity > 0)
            bounds |= frame.grabberRect;
        bounds |= layout.waveform;
    }
    if (layout.artContentOpacity > 0) {
        bounds |= layout.art.waveform;
        for (const PillLineLayer &line : frame.artLines)
            bounds |= lineBounds(line);
        bounds |= layout.art.grabber;
    }
    if (!layout.artwork.frame.isEmpty())
        bounds |= artworkBounds(layout.artwork);
    return padded(pillToView(viewWidth, layout).mapRect(bounds));
}

QRegion PillPainter::changedArea(double viewWidth, const PillFrame &before, const PillFrame &after)
{
    auto whole = [&] {
        return QRegion(
            drawnBounds(viewWidth, before).united(drawnBounds(viewWidth, after)).toAlignedRect());
    };
    // The target's line is not drawn; the line layers are.
    PillLayout layout = after.layout;
    layout.line = before.layout.line;
    if (layout != before.layout || before.grabberRect != after.grabberRect
        || before.grabberOpacity != after.grabberOpacity || before.artLines != after.artLines
        || layout.size.isEmpty() || layout.defaultContentOpacity <= 0)
        return whole();
    const QTransform toView = pillToView(viewWidth, layout);
    QRegion area;
    for (const PillFrame *frame : { &before, &after })
        for (const PillLineLayer &line : frame->lines)
            area += padded(toView.mapRect(lineBounds(line))).toAlignedRect();
    return area;
}

QPainterPath PillPainter::silhouette(double viewWidth, const PillLayout &layout)
{
    return pillToView(viewWidth, layout).map(shape.path(layout.bounds()));
}

void PillPainter::paint(QPainter &painter, double viewWidth, const PillFrame &frame,
    const PillScene &scene, const QRectF &exposed)
{
    const PillLayout &layout = frame.layout;
    if (layout.size.isEmpty())
        return;
    const Exposure exposure { pillToView(viewWidth, layout), exposed };
    const QRect exposedDevice = exposure.area.isEmpty()
        ? QRect()
        : painter.deviceTransform().mapRect(exposure.area).toAlignedRect();
    bool skipped = false;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(exposure.toView, true);

    const QRectF pillRect = layout.bounds();
    if (layout.shadow > 0.001 && exposure.shows(shadowBounds(layout)))
        paintShadow(painter, layout);
    if (exposure.shows(pillRect))
        fillPill(painter, pillRect, exposedDevice);

    const double contentOpacity = std::clamp(layout.defaultContentOpacity, 0.0, 1.0);
    if (contentOpacity > 0) {
        painter.setOpacity(contentOpacity);
        for (const PillLineLayer &line : frame.lines)
            if (exposure.shows(lineBounds(line)))
                paintLine(painter, line, { m_lineFont, m_lineCache }, exposure);
            else
                skipped = true;
        if (frame.grabberOpacity > 0 && exposure.shows(frame.grabberRect)) {
            const QRectF &handle = frame.grabberRect;
            painter.setPen(Qt::NoPen);
            painter.setBrush(
                QColor::fromRgbF(1, 1, 1, float(layout.grabberFill * frame.grabberOpacity)));
            painter.drawRoundedRect(handle, handle.height() / 2, handle.height() / 2);
        }
        if (exposure.shows(layout.waveform))
            paintGlyph(painter, layout.waveform, scene);
        painter.setOpacity(1);
    }
    const double artOpacity = std::clamp(layout.artContentOpacity, 0.0, 1.0);
    if (artOpacity > 0) {
        painter.setOpacity(artOpacity);
        skipped = paintArtContent(painter, frame, scene, exposure) || skipped;
        painter.setOpacity(1);
    }
    if (exposure.shows(artworkBounds(layout.artwork)))
        paintArtwork(painter, layout, scene, exposedDevice);
    painter.restore();
    // A line left out of a small repaint is still the frame's.
    if (!skipped) {
        m_lineCache.keepPainted();
        m_artLineCache.keepPainted();
    }
}

bool PillPainter::paintArtContent(
    QPainter &painter, const PillFrame &frame, const PillScene &scene, const Exposure &exposure)
{
    bool skipped = false;
    const PillLayout &layout = frame.layout;
    if (exposure.shows(layout.art.waveform))
        paintGlyph(painter, layout.art.waveform, scene);

    for (const PillLineLayer &line : frame.artLines) {
        if (!exposure.shows(lineBounds(line))) {
            skipped = true;
            continue;
        }
        paintLine(
            painter, line, { m_artLineFont, m_artLineCache }, exposure, layout.art.anchor.width());
    }

    const QRectF &handle = layout.art.grabber;
    if (exposure.shows(handle)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, float(layout.grabberFill)));
        painter.drawRoundedRect(handle, handle.height() / 2, handle.height() / 2);
    }
    return skipped;
}

template<typename Paint>
bool PillPainter::paintKept(QPainter &painter, KeptPart &kept, const QTransform &toDevice,
    const QRectF &bounds, PartKey key, QImage::Format format, const QRect &exposedDevice,
    const Paint &paintPart)
{
    if (toDevice.type() > QTransform::TxScale) {
        kept.lastPainted.reset();
        return false;
    }
    const OnDevice place = onDevice(toDevice.mapRect(padded(bounds)));
    const QPoint origin = place.origin;
    key.toDevice = QTransform(toDevice.m11(), 0, 0, toDevice.m22(), 0, 0);
    key.subpixel = place.subpixel;
    const bool still = kept.lastPainted == key;
    kept.lastPainted = key;
    if (!still)
        return false;
    const QTransform viewToDevice = painter.deviceTransform();
    if (kept.image.isNull() || kept.key != key) {
        kept.image = {};
        QImage image(place.size, format);
        image.fill(0);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setTransform(viewToDevice * QTransform::fromTranslate(-origin.x(), -origin.y()));
            paintPart(p);
        }
        kept.image = std::move(image);
        kept.key = key;
    }
    // Only what the paint exposes: the rest is clipped away anyway.
    QRect source = kept.image.rect();
    if (!exposedDevice.isEmpty())
        source &= exposedDevice.translated(-origin);
    if (source.isEmpty())
        return true;
    painter.save();
    drawInDevicePixels(painter);
    painter.drawImage(origin + source.topLeft(), kept.image, source);
    painter.restore();
    return true;
}

void PillPainter::fillPill(QPainter &painter, const QRectF &rect, const QRect &exposedDevice)
{
    // A small repaint within the body (the glyph's step) fills its own pixels alone: there the
    // outline covers every pixel whole, and its path need not be rasterised.
    const QTransform toDevice = painter.deviceTransform();
    if (!exposedDevice.isEmpty() && toDevice.type() <= QTransform::TxScale) {
        const double flare = shape.topRadius;
        const double corner = shape.bottomRadius;
        const QRectF body[] = { rect.adjusted(flare, 0, -flare, -corner),
            rect.adjusted(flare + corner, 0, -flare - corner, 0) };
        for (const QRectF &part : body) {
            const QRectF device = toDevice.mapRect(part);
            const QRect whole(QPoint(int(std::ceil(device.left())), int(std::ceil(device.top()))),
                QPoint(int(std::floor(device.right())) - 1, int(std::floor(device.bottom())) - 1));
            if (whole.contains(exposedDevice)) {
                painter.save();
                drawInDevicePixels(painter);
                painter.fillRect(exposedDevice, Qt::black);
                painter.restore();
                return;
            }
        }
    }
    // Kept as coverage alone: it draws as black.
    const PartKey key { rect.size(), 0, 0, {}, {} };
    if (!paintKept(painter, m_keptPill, toDevice, rect, key, QImage::Format_Alpha8, exposedDevice,
            [&](QPainter &p) { p.fillPath(pillPath(rect), Qt::black); }))
        painter.fillPath(pillPath(rect), Qt::black);
}

const QPainterPath &PillPainter::pillPath(const QRectF &rect)
{
    if (rect != m_pillPathRect || m_pillPath.isEmpty()) {
        m_pillPathRect = rect;
        m_pillPath = shape.path(rect);
    }
    return m_pillPath;
}

void PillPainter::paintGlyph(QPainter &painter, const QRectF &frame, const PillScene &scene)
{
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale) {
        PillGlyphs::paint(
            painter, frame, scene.isPlaying, scene.waveformHovered, scene.waveformSeconds);
        return;
    }
    // The glyph's pixels depend on where its frame lies within the device pixels, not on which
    // whole pixel that is. Placed to an eighth of a pixel, which nobody sees, a glyph riding on
    // a spring finds the images of the places it passed.
    constexpr double placeSteps = 8;
    const QRectF device = toDevice.mapRect(padded(frame));
    const QPointF placed(std::round(device.left() * placeSteps) / placeSteps,
        std::round(device.top() * placeSteps) / placeSteps);
    const QPointF nudge = placed - device.topLeft();
    const OnDevice place = onDevice(device.translated(nudge));
    const QPoint origin = place.origin;
    const QPointF subpixel = place.subpixel;
    QTransform scaleOnly(toDevice.m11(), 0, 0, toDevice.m22(), 0, 0);
    const auto levels = scene.isPlaying && !scene.waveformHovered
        ? PillGlyphs::WaveformEffect::barLevels(scene.waveformSeconds)
        : std::array<double, PillGlyphs::waveformBarCount> {};
    auto matches = [&](const GlyphImage &kept) {
        return kept.isPlaying == scene.isPlaying && kept.hovered == scene.waveformHovered
            && kept.levels == levels && kept.size == frame.size() && kept.toDevice == scaleOnly
            && kept.subpixel == subpixel;
    };
    ++m_glyphUses;
    auto found = std::find_if(m_glyphs.begin(), m_glyphs.end(), matches);
    if (found == m_glyphs.end()) {
        // Every step of the highlight, hovered or not, in each content, at the places a spring
        // passes through.
        constexpr size_t kept = 64;
        if (m_glyphs.size() >= kept) {
            m_glyphs.erase(std::min_element(
                m_glyphs.begin(), m_glyphs.end(),
                [](const GlyphImage &a, const GlyphImage &b) { return a.lastUse < b.lastUse; }));
        }
        QImage image(place.size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setTransform(toDevice
                * QTransform::fromTranslate(nudge.x() - origin.x(), nudge.y() - origin.y()));
            PillGlyphs::paint(
                p, frame, scene.isPlaying, scene.waveformHovered, scene.waveformSeconds);
        }
        m_glyphs.push_back({ std::move(image), origin, scene.isPlaying, scene.waveformHovered,
            levels, frame.size(), scaleOnly, subpixel, 0 });
        found = std::prev(m_glyphs.end());
    }
    found->lastUse = m_glyphUses;
    painter.save();
    drawInDevicePixels(painter);
    painter.drawImage(origin, found->image);
    painter.restore();
}

void PillPainter::paintArtwork(
    QPainter &painter, const PillLayout &layout, const PillScene &scene, const QRect &exposedDevice)
{
    const ArtworkPlacement &artwork = layout.artwork;
    const QRectF &frame = artwork.frame;
    const QSizeF deviceSize
        = painter.deviceTransform().mapRect(frame).size() * std::max(artwork.scale, 1.0);
    const QImage cover = CoverArt::levelFor(scene.cover.levels, deviceSize);
    auto paintCover = [&](QPainter &p) {
        CoverArt::paintCover(p, frame, cover, artwork.radius, artwork.scale, artwork.degrees);
    };
    const PartKey key { frame.size(), artwork.radius, cover.cacheKey(), {}, {} };
    if (!frame.isEmpty()
        && !paintKept(painter, m_keptCover, coverTurn(artwork) * painter.deviceTransform(), frame,
            key, QImage::Format_ARGB32_Premultiplied, exposedDevice, paintCover))
        paintCover(painter);
    if (artwork.captionOpacity > 0) {
        painter.save();
        painter.setOpacity(painter.opacity() * artwork.captionOpacity);
        CoverArt::paintCaption(
            painter, frame, artwork.radius, scene.cover.backdrop, scene.artist, scene.title);
        painter.restore();
    }
}

void PillPainter::paintShadow(QPainter &painter, const PillLayout &layout)
{
    // The shadow is made for a short pill and its uniform middle stretched to the real width, so
    // that a pill changing width does not blur a new image each frame.
    const double amount = std::min(layout.shadow, 1.5);
    const int margin = int(shadowMargin);
    const int side = int(shadowSideExtent);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int radius = int(std::lround(shadowRadius * std::min(amount, 1.0) / 2)) * 2;
    const int height = int(std::ceil(layout.size.height()));
    const QImage &shadow = shadowImage(height, radius, dpr);
    const int imageEdge = int(std::lround((margin + side) * dpr));
    const int imageHeight = shadow.height();
    const int imageWidth = shadow.width();

    // The three pieces meet on whole device pixels. Two pieces that shared a pixel would each
    // cover part of it, and the two parts blend to less than the shadow there: a seam.
    const QTransform toDevice = painter.deviceTransform();
    const QRectF bounds = shadowBounds(layout);
    const QRectF device = toDevice.mapRect(bounds);
    const double edge = margin + side;
    const double leftSeam
        = std::clamp(std::round(toDevice.map(QPointF(bounds.left() + edge, 0)).x()), device.left(),
            device.right());
    const double rightSeam = std::clamp(
        std::round(toDevice.map(QPointF(bounds.right() - edge, 0)).x()), leftSeam, device.right());
    painter.save();
    drawInDevicePixels(painter);
    painter.setOpacity(shadowOpacity * std::clamp(amount, 0.0, 1.0));
    drawInRowBands(painter, device, [&] {
        const double top = device.top();
        const double h = device.height();
        painter.drawImage(QRectF(device.left(), top, leftSeam - device.left(), h), shadow,
            QRectF(0, 0, imageEdge, imageHeight));
        painter.drawImage(QRectF(leftSeam, top, rightSeam - leftSeam, h), shadow,
            QRectF(imageEdge, 0, imageWidth - 2 * imageEdge, imageHeight));
        painter.drawImage(QRectF(rightSeam, top, device.right() - rightSeam, h), shadow,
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

void PillPainter::paintLine(QPainter &painter, const PillLineLayer &line, LineStyle style,
    const Exposure &exposure, double elideWidth)
{
    LineCache::Shown &shown = shownText(line.text, style, elideWidth);
    const QString text = shown.text;
    const double phase = line.phase;
    const QRectF &rect = line.frame;
    if (isSteady(phase)) {
        // A small repaint beside the text, the glyph's step, need not lay it out again.
        if (!exposure.area.isEmpty()) {
            const QFontMetricsF metrics(style.font);
            if (!shown.ink)
                shown.ink = metrics.tightBoundingRect(text);
            const double baseline = rect.top()
                + (rect.height() - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
            // Room for antialiasing, and for a fallback font's taller line moving the baseline.
            const double across = 2;
            const double down = metrics.height() / 2;
            if (!exposure.shows(shown.ink->translated(rect.left(), baseline)
                                    .adjusted(-across, -down, across, down)))
                return;
        }
        painter.save();
        // Within the area lineBounds() gives, as the images are.
        painter.setClipRect(lineArea(rect), Qt::IntersectClip);
        painter.setFont(style.font);
        painter.setPen(lineColour);
        painter.drawText(
            rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
        painter.restore();
        return;
    }
    // An image drawn at less than half an 8-bit level of opacity changes no pixel by a level:
    // the ends of the crossfade leave it out.
    constexpr double leastOpacity = 0.5 / 255;
    const double base = painter.opacity();
    const double opacity = base * std::clamp(phase, 0.0, 1.0);
    if (opacity < leastOpacity)
        return;
    const double blur = std::clamp(1 - phase, 0.0, 1.0);
    const double sharpOpacity = opacity * (1 - blur);
    const double blurredOpacity = opacity * blur;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    LineCache::Images &images = lineImages(text, dpr, style);
    const double scale = lineLeastScale + (1 - lineLeastScale) * phase;
    const bool sharp = sharpOpacity >= leastOpacity;
    const bool blurred = blurredOpacity >= leastOpacity;
    const QImage *image = sharp ? &images.sharp : &images.blurred;
    double imageOpacity = sharp ? sharpOpacity : blurredOpacity;
    if (sharp && blurred) {
        // Laid over each other untransformed, the two cost one transformed draw instead of two:
        // drawing over is associative, so the pixels are the same to the rounding of a level.
        if (images.mixed.isNull()) {
            images.mixed = QImage(images.sharp.size(), QImage::Format_ARGB32_Premultiplied);
            images.mixed.setDevicePixelRatio(dpr);
        }
        images.mixed.fill(Qt::transparent);
        {
            QPainter mix(&images.mixed);
            mix.setOpacity(sharpOpacity);
            mix.drawImage(0, 0, images.sharp);
            mix.setOpacity(blurredOpacity);
            mix.drawImage(0, 0, images.blurred);
        }
        image = &images.mixed;
        imageOpacity = 1;
    }

    painter.save();
    painter.translate(rect.center());
    painter.scale(scale, scale);
    painter.setOpacity(imageOpacity);
    const QPointF topLeft(-rect.width() / 2 - images.margin, -rect.height() / 2 - images.margin);
    drawInRowBands(painter, QRectF(topLeft, images.sharp.deviceIndependentSize()),
        [&] { painter.drawImage(topLeft, *image); });
    painter.restore();
}

PillPainter::LineCache::Shown &PillPainter::shownText(
    const QString &line, LineStyle style, double elideWidth)
{
    std::vector<LineCache::Shown> &kept = style.cache.shown;
    for (LineCache::Shown &shown : kept) {
        if (shown.elideWidth == elideWidth && shown.line == line) {
            shown.painted = true;
            return shown;
        }
    }
    // A transition shows a few lines at once.
    constexpr size_t keptLines = 4;
    if (kept.size() >= keptLines)
        kept.erase(kept.begin());
    QString text = VisibleLine::start(line, style.font, VisibleLine::drawnReach).text;
    if (elideWidth > 0)
        text = QFontMetricsF(style.font).elidedText(text, Qt::ElideRight, elideWidth);
    kept.push_back({ line, elideWidth, text, true, std::nullopt });
    return kept.back();
}

void PillPainter::LineCache::keepPainted()
{
    std::erase_if(
        shown, [](Shown &line) { return !std::exchange(line.painted, false); });
}

PillPainter::LineCache::Images &PillPainter::lineImages(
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
    const int margin = int(lineMargin);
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
    images.blurred = blurredLine(images.sharp, int(lineBlurRadius * dpr));
    images.sharp.setDevicePixelRatio(dpr);
    images.blurred.setDevicePixelRatio(dpr);
    cache.images.push_back(std::move(images));
    return cache.images.back();
}
