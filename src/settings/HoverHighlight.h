#pragma once

#include <QGraphicsOpacityEffect>
#include <QObject>
#include <QPointer>

class QPropertyAnimation;
class QWidget;

// Hover feedback of a clickable control: while the pointer is over it the control dims to 0.7
// (easing out over 0.12 s) and shows the pointing-hand cursor; when it leaves, back to full
// opacity and the arrow. It dims the whole control, whatever it draws.
class HoverHighlight final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HoverHighlight)

public:
    // Belongs to `control`.
    explicit HoverHighlight(QWidget *control);
    ~HoverHighlight() override;

    [[nodiscard]] bool isHovering() const { return m_hovering; }
    // The control's current opacity (it moves while the easing runs).
    [[nodiscard]] qreal opacity() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHovering(bool hovering);

    QWidget *m_control;
    QPointer<QGraphicsOpacityEffect> m_effect;
    QPropertyAnimation *m_animation;
    bool m_hovering = false;
};

// Gives `control` the hover highlight and returns it, for use inline when building a form.
template<class Control> Control *hoverHighlight(Control *control)
{
    new HoverHighlight(control);
    return control;
}
