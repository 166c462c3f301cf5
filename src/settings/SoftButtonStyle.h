#pragma once

#include <QProxyStyle>

class QAbstractButton;

// The soft button of the update card: a 14-point semibold white label padded 12 left and right
// and 8 above and below, on a rounded (radius 8, continuous corners) fill of white at 0.09,
// 0.16 while pressed. The whole padded rectangle takes clicks. Enabled state and role do not
// change its look.
class SoftButtonStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SoftButtonStyle)

public:
    // Gives `button` the style and the label's font; the style belongs to the button.
    static void apply(QAbstractButton *button);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override;
    [[nodiscard]] QSize sizeFromContents(ContentsType type, const QStyleOption *option,
        const QSize &contentsSize, const QWidget *widget) const override;
    [[nodiscard]] QRect subElementRect(
        SubElement element, const QStyleOption *option, const QWidget *widget) const override;
    [[nodiscard]] int pixelMetric(
        PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override;

private:
    SoftButtonStyle() = default;
};
