/*
 * Paints a checkable button as a sliding switch. Clicking, toggling and the checked state come
 * from QAbstractButton; only the look is defined here, read from the state at each paint.
 */
#include "settings/ToggleSwitch.h"

#include "settings/SystemColors.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    // Reachable with Tab, while a mouse click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(palette());
    // At 32 × 18 the track is 31 × 17, inset by half a pixel on each side.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2.0;

    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(dark ? 0.2 : 0.1);
    if (isChecked())
        fill = systemColor(SystemColor::Blue, dark);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = track.height() - 3;
    // The knob keeps a gap of 1.5 to the track: at the default size it is 14 wide and sits at x 2
    // when off, 16 when on.
    const qreal x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));

    // The window has this attribute once focus was moved by keyboard, so the ring stays hidden
    // otherwise.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        QColor ring = systemColor(SystemColor::Blue, dark);
        ring.setAlphaF(0.5);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track, radius, radius);
    }
}
