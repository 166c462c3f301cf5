/*
 * Replaces the drawing and measuring of a push button and leaves other elements to the base style.
 * apply() installs the style and the label font on one button. After that Qt calls the overrides:
 * sizeFromContents() reserves the padding, and drawControl() paints the fill and centres the text
 * in the same rectangle, so the two must agree on font and text flags.
 */
#include "settings/SoftButtonStyle.h"

#include "settings/ContinuousRoundedRect.h"

#include <QAbstractButton>
#include <QPainter>
#include <QStyleOptionButton>

namespace {

constexpr int labelPixelSize = 14;
constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 8;
constexpr qreal cornerRadius = 8;
constexpr qreal restingFill = 0.09;
constexpr qreal pressedFill = 0.16;

} // namespace

void SoftButtonStyle::apply(QAbstractButton *button)
{
    auto *style = new SoftButtonStyle;
    // setStyle() does not take ownership, so parenting is what frees the style with its button.
    // Each button gets its own instance.
    style->setParent(button);
    button->setStyle(style);
    QFont font = button->font();
    font.setPixelSize(labelPixelSize);
    font.setWeight(QFont::DemiBold);
    button->setFont(font);
}

void SoftButtonStyle::drawControl(ControlElement element, const QStyleOption *option,
    QPainter *painter, const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    // The cast yields null when the option is of another type; the base style then draws, as it
    // does for other elements.
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // Bevel and label are both painted here, so icon, menu arrow and focus frame are not drawn.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool pressed = button->state & State_Sunken;
    QColor fill(Qt::white);
    fill.setAlphaF(pressed ? pressedFill : restingFill);
    painter->fillPath(continuousRoundedRect(button->rect, cornerRadius), fill);
    painter->setPen(Qt::white);
    // The font set by apply(); without a widget the painter's current font stays.
    if (widget)
        painter->setFont(widget->font());
    // The flag hides the & of a mnemonic, and sizeFromContents() measures with it too, so the
    // marker takes no width.
    painter->drawText(button->rect, Qt::AlignCenter | Qt::TextShowMnemonic, button->text);
    painter->restore();
}

QSize SoftButtonStyle::sizeFromContents(ContentsType type, const QStyleOption *option,
    const QSize &contentsSize, const QWidget *widget) const
{
    if (type != CT_PushButton)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    // The label's own size, measured without an icon or menu indicator.
    QSize label = contentsSize;
    if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option))
        label = button->fontMetrics.size(Qt::TextShowMnemonic, button->text);
    // An 80 × 17 label gives a button of 104 × 33.
    return label + QSize(2 * horizontalPadding, 2 * verticalPadding);
}

QRect SoftButtonStyle::subElementRect(
    SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    // The full rectangle for each part, so the base style's insets do not eat into the padding.
    switch (element) {
    case SE_PushButtonBevel:
    case SE_PushButtonContents:
    case SE_PushButtonFocusRect:
    case SE_PushButtonLayoutItem: return option->rect;
    default: return QProxyStyle::subElementRect(element, option, widget);
    }
}

int SoftButtonStyle::pixelMetric(
    PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    // Zero shift keeps the label still while pressed; only the fill changes.
    switch (metric) {
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
    case PM_DefaultFrameWidth: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
