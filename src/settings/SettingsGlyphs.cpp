/*
 * Builds the settings glyphs as vector paths in a unit square and wraps them in icons that redraw
 * the path at each requested size. A path from gear() or info() goes to icon(), which hands it
 * with a colour to a private icon engine. Painting and pixmap requests both end in the engine's
 * paint(), so the geometry and the dimming live in one place.
 */
#include "settings/SettingsGlyphs.h"

#include <QIconEngine>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace SettingsGlyphs {

namespace {

class GlyphIconEngine final : public QIconEngine
{
public:
    // Keeps its own copies of path and colour, so the engine depends on nothing its creator holds.
    GlyphIconEngine(QPainterPath glyph, QColor color)
        : m_glyph(std::move(glyph))
        , m_color(color)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // The largest centred square: a 30 × 24 rect gives side 24 and shifts the glyph 3 to the
        // right, so it is never stretched.
        const qreal side = std::min(rect.width(), rect.height());
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4f);
        // The painter belongs to the caller, so its transform and render hint have to be put back
        // afterwards.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(
            rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
        // Must follow the translate, which is in the caller's units; from here one unit spans the
        // whole square.
        painter->scale(side, side);
        painter->fillPath(m_glyph, color);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(
        const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The pixmap is sized in device pixels while painting stays in logical ones: size 24 at
        // scale 2 makes a 48 × 48 pixmap painted through a 24 × 24 rect.
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap has undefined content, and the glyph covers only part of it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    [[nodiscard]] QIconEngine *clone() const override
    {
        return new GlyphIconEngine(m_glyph, m_color);
    }

private:
    QPainterPath m_glyph;
    QColor m_color;
};

} // namespace

QPainterPath gear()
{
    constexpr int teeth = 8;
    constexpr qreal tip = 0.47;
    constexpr qreal root = 0.36;
    constexpr qreal tipHalf = 0.17; // radians
    constexpr qreal rootHalf = 0.27;
    const QPointF centre(0.5, 0.5);
    auto at = [centre](qreal radius, qreal angle) {
        return centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    };

    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    // Eight teeth give a step of about 0.785 radians; the first is centred on -π/2, which is the
    // top because y grows downwards.
    const qreal step = 2 * std::numbers::pi / teeth;
    for (int i = 0; i < teeth; ++i) {
        const qreal a = i * step - std::numbers::pi / 2;
        const QPointF start = at(root, a - rootHalf);
        if (i == 0)
            path.moveTo(start);
        else
            path.lineTo(start);
        path.lineTo(at(tip, a - tipHalf));
        path.lineTo(at(tip, a + tipHalf));
        path.lineTo(at(root, a + rootHalf));
        // The point halfway to the next tooth, 0.393 past this one's centre. It lies beyond
        // rootHalf (0.27), so the outline keeps moving forward round the root circle.
        path.lineTo(at(root, a + step / 2));
    }
    path.closeSubpath();
    // Inside the outline, so the odd-even rule turns this circle into the hub's hole.
    path.addEllipse(centre, 0.17, 0.17);
    return path;
}

QPainterPath info()
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addEllipse(QPointF(0.5, 0.5), 0.46, 0.46);
    // Cuts the disc down to a ring 0.08 wide. The dot and bar below lie inside both circles, a
    // third layer, and are therefore filled again; they must not overlap each other, or the
    // overlap would become a hole.
    path.addEllipse(QPointF(0.5, 0.5), 0.38, 0.38);
    path.addEllipse(QPointF(0.5, 0.31), 0.06, 0.06);
    path.addRoundedRect(QRectF(0.445, 0.43, 0.11, 0.32), 0.04, 0.04);
    return path;
}

QIcon icon(const QPainterPath &glyph, const QColor &color)
{
    // QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(glyph, color));
}

} // namespace SettingsGlyphs
