/*
 * Draws the status circles and the spinner, scaled to the bounds they are given. For a circle,
 * markPath() lays the mark out in unit coordinates and strokes it at final size, statusGlyphPath()
 * subtracts it from the disc, and paintStatusGlyph() fills the rest, so the background shows
 * through the mark. SmallSpinner animates paintSpinner() by advancing a step on a timer that runs
 * between its show and hide events.
 */
#include "settings/StatusGlyphs.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace {

// Marks are laid out on a circle of radius 1 around the origin, y growing downwards.
QPainterPath markPath(StatusGlyph glyph, const QTransform &toBounds, qreal radius)
{
    // Lines are stroked into outlines further down, while dots are already closed shapes and are
    // used as they are.
    QPainterPath line;
    QPainterPath dots;
    switch (glyph) {
    case StatusGlyph::CheckCircle:
        line.moveTo(-0.40, 0.02);
        line.lineTo(-0.12, 0.30);
        line.lineTo(0.40, -0.28);
        break;
    case StatusGlyph::DownArrowCircle:
        line.moveTo(0, -0.46);
        line.lineTo(0, 0.40);
        // Starts a second stroke for the arrow head, whose middle point meets the end of the shaft
        // at (0, 0.40).
        line.moveTo(-0.34, 0.06);
        line.lineTo(0, 0.40);
        line.lineTo(0.34, 0.06);
        break;
    case StatusGlyph::ExclamationCircle:
        line.moveTo(0, -0.48);
        line.lineTo(0, 0.10);
        dots.addEllipse(QPointF(0, 0.42), 0.12, 0.12);
        break;
    case StatusGlyph::Spinner: break;
    }
    QPainterPathStroker stroker;
    // The line is mapped before it is stroked, so the width has to be scaled by hand: radius 8
    // gives 1.52.
    stroker.setWidth(0.19 * radius);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(toBounds.map(line)).united(toBounds.map(dots));
}

} // namespace

QPainterPath statusGlyphPath(StatusGlyph glyph, const QRectF &bounds)
{
    if (glyph == StatusGlyph::Spinner)
        return {};
    // Built at the final size: boolean operations flatten curves at the scale they see.
    const qreal radius = std::min(bounds.width(), bounds.height()) / 2.0;
    // Points are scaled first and then moved, although the calls read the other way round. In a 16
    // × 16 box at the origin, (-0.40, 0.02) lands on (4.8, 8.16).
    QTransform toBounds;
    toBounds.translate(bounds.center().x(), bounds.center().y());
    toBounds.scale(radius, radius);
    QPainterPath circle;
    circle.addEllipse(bounds.center(), radius, radius);
    return circle.subtracted(markPath(glyph, toBounds, radius));
}

void paintStatusGlyph(
    QPainter &painter, const QRectF &bounds, StatusGlyph glyph, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(statusGlyphPath(glyph, bounds));
    painter.restore();
}

void paintSpinner(QPainter &painter, const QRectF &bounds, const QColor &color, int step)
{
    const qreal radius = std::min(bounds.width(), bounds.height()) / 2.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(bounds.center());
    QPen pen(color, radius * 0.2, Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < spinnerSteps; ++i) {
        // The spoke at `step` is the leading one; those behind it fade out.
        const int behind = ((step - i) % spinnerSteps + spinnerSteps) % spinnerSteps;
        QColor spoke = color;
        // Runs from the full alpha of the colour at the leading spoke down to a quarter of it at
        // the eleventh behind.
        spoke.setAlphaF(color.alphaF() * (1.0 - 0.75 * behind / (spinnerSteps - 1.0)));
        pen.setColor(spoke);
        painter.setPen(pen);
        // Spoke 0 points up and the index runs clockwise, as y grows downwards.
        const qreal angle = 2.0 * M_PI * i / spinnerSteps - M_PI / 2.0;
        const QPointF direction(std::cos(angle), std::sin(angle));
        // The round cap adds half the pen width, 0.1 of the radius, so a spoke ends exactly on the
        // circle.
        painter.drawLine(direction * radius * 0.45, direction * radius * 0.9);
    }
    painter.restore();
}

SmallSpinner::SmallSpinner(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
    , m_color(Qt::gray)
{
    setFixedSize(sizeHint());
    // Integer division gives 83 ms, so a turn takes just under a second.
    m_timer->setInterval(std::chrono::milliseconds(1000) / spinnerSteps);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % spinnerSteps;
        update();
    });
}

void SmallSpinner::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

bool SmallSpinner::isTurning() const
{
    return m_timer->isActive();
}

void SmallSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSpinner(painter, rect(), m_color, m_step);
}

void SmallSpinner::showEvent(QShowEvent *)
{
    // The step is not reset, so the spinner resumes where it stopped.
    m_timer->start();
}

void SmallSpinner::hideEvent(QHideEvent *)
{
    m_timer->stop();
}
