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
    // Belongs to `control`, and acts on `area` (the control itself when none): the area hears
    // the pointer, dims and carries the cursor.
    explicit HoverHighlight(QWidget *control, QWidget *area = nullptr);
    ~HoverHighlight() override;

    [[nodiscard]] bool isHovering() const { return m_hovering; }
    // The control's current opacity (it moves while the easing runs).
    [[nodiscard]] qreal opacity() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHovering(bool hovering);

    QWidget *m_area;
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

// Wraps `control` in an area of its own that carries the control's hover highlight, and returns
// the area, to be laid out in the control's place. For a control that may be disabled: Qt shows
// no cursor of a disabled widget's own, only that of an enabled widget around it.
QWidget *hoverHighlightArea(QWidget *control);
