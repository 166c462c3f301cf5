/*
 * Draws a button whose kind decides both its size and its look. Fill and text colours are worked
 * out from the palette at each painting, then the text and, last, the focus ring go on top.
 * LinkButton adds just a stored link, which a click passes to LinkOpener.
 */
#include "settings/FlatButton.h"

#include "settings/LinkOpener.h"
#include "settings/SystemColors.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal buttonRadius = 6;
constexpr int horizontalPadding = 10;
constexpr int verticalPadding = 4;

} // namespace

FlatButton::FlatButton(const QString &text, Kind kind, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    setText(text);
    // Tab reaches the button, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FlatButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QSize text(metrics.horizontalAdvance(this->text()), metrics.height());
    // Without a fill there is nothing to pad, so the widget is as large as its text.
    if (m_kind == Kind::Underlined)
        return text;
    return text + QSize(2 * horizontalPadding, 2 * verticalPadding);
}

void FlatButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(palette());
    QColor textColor = palette().color(QPalette::WindowText);

    if (m_kind == Kind::Underlined) {
        textColor = secondaryTextColor(palette());
        QFont underlined = font();
        underlined.setUnderline(true);
        painter.setFont(underlined);
    } else {
        QColor fill;
        if (m_kind == Kind::Prominent) {
            fill = systemColor(SystemColor::Blue, dark);
            textColor = Qt::white;
        } else {
            fill = textColor;
            fill.setAlphaF(dark ? 0.14 : 0.08);
        }
        // A pressed bordered button goes from 0.08 to 0.128, or from 0.14 to 0.224 when dark; an
        // opaque fill stays at 1.
        if (isDown())
            fill.setAlphaF(std::min(1.0, fill.alphaF() * 1.6));
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), buttonRadius, buttonRadius);
        painter.fillPath(shape, fill);
    }
    if (!isEnabled())
        textColor.setAlphaF(textColor.alphaF() * 0.4);
    painter.setPen(textColor);
    painter.drawText(rect(), Qt::AlignCenter, text());
    // Qt sets this window attribute once the focus has been moved by keyboard, so pointer users
    // see no ring.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        QColor ring = systemColor(SystemColor::Blue, dark);
        ring.setAlphaF(0.5);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path; the inset of 1 keeps it inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), buttonRadius, buttonRadius);
    }
}

LinkButton::LinkButton(const QString &text, QUrl destination, Kind kind, QWidget *parent)
    : FlatButton(text, kind, parent)
    , m_destination(std::move(destination))
{
    connect(
        this, &QAbstractButton::clicked, this, [this] { LinkOpener::open(m_destination); });
}
