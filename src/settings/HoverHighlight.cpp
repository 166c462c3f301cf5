/*
 * Turns enter and leave events of the watched area into an opacity animation and a cursor change.
 * The event filter calls setHovering(), which switches the effect on and starts the easing; the
 * finished handler switches it off again once the area is back at full opacity. The highlight
 * lives as long as its control, while the effect belongs to the area.
 */
#include "settings/HoverHighlight.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QWidget>

#include <chrono>

namespace {

constexpr qreal hoveredOpacity = 0.7;
constexpr std::chrono::milliseconds easeDuration { 120 };

// The standard ease-out timing curve, cubic-bezier(0, 0, 0.58, 1).
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

HoverHighlight::HoverHighlight(QWidget *control, QWidget *area)
    : QObject(control)
    , m_area(area != nullptr ? area : control)
    , m_effect(new QGraphicsOpacityEffect) // owned by the area
    , m_animation(new QPropertyAnimation(m_effect, "opacity", this))
{
    m_effect->setOpacity(1.0);
    // At full opacity the control paints directly, crisp and without an offscreen pass.
    m_effect->setEnabled(false);
    // The area takes ownership of the effect and deletes one it had before.
    m_area->setGraphicsEffect(m_effect);
    m_animation->setDuration(int(easeDuration.count()));
    m_animation->setEasingCurve(easeOut());
    connect(m_animation, &QPropertyAnimation::finished, this, [this] {
        // While the pointer stays, the effect must remain enabled, as it is what holds the area at
        // 0.7.
        if (!m_hovering)
            m_effect->setEnabled(false);
    });
    m_area->installEventFilter(this);
}

HoverHighlight::~HoverHighlight() = default;

qreal HoverHighlight::opacity() const
{
    // A disabled effect does not alter the painting, whatever opacity it still stores.
    return m_effect->isEnabled() ? m_effect->opacity() : 1.0;
}

bool HoverHighlight::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area) {
        if (event->type() == QEvent::Enter)
            setHovering(true);
        else if (event->type() == QEvent::Leave)
            setHovering(false);
    }
    return QObject::eventFilter(watched, event);
}

void HoverHighlight::setHovering(bool hovering)
{
    m_hovering = hovering;
    m_area->setCursor(hovering ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_effect->setEnabled(true);
    m_animation->stop();
    // Starting from the current value avoids a jump: a pointer leaving at 0.85 eases from 0.85 to
    // 1, not from 0.7.
    m_animation->setStartValue(m_effect->opacity());
    m_animation->setEndValue(hovering ? hoveredOpacity : 1.0);
    m_animation->start();
}

QWidget *hoverHighlightArea(QWidget *control)
{
    auto *area = new QWidget;
    area->setSizePolicy(control->sizePolicy());
    auto *layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // This makes the control a child of the area; the area itself has no parent until the caller
    // places it.
    layout->addWidget(control);
    new HoverHighlight(control, area);
    return area;
}
