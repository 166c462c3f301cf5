#pragma once

#include "settings/UpdateCard.h"

#include <QPainterPath>
#include <QWidget>

class QTimer;

// The filled status circles of the update card, the mark cut out of the circle. Spinner has no
// path; it is drawn by paintSpinner.
[[nodiscard]] QPainterPath statusGlyphPath(StatusGlyph glyph, const QRectF &bounds);
void paintStatusGlyph(
    QPainter &painter, const QRectF &bounds, StatusGlyph glyph, const QColor &color);

// One frame of the indeterminate spinner: spokes whose opacity fades behind the leading one.
inline constexpr int spinnerSteps = 12;
void paintSpinner(QPainter &painter, const QRectF &bounds, const QColor &color, int step);

// The small indeterminate spinner; it turns only while it is visible.
class SmallSpinner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmallSpinner)

public:
    explicit SmallSpinner(QWidget *parent = nullptr);

    void setColor(const QColor &color);
    [[nodiscard]] QSize sizeHint() const override { return { 16, 16 }; }
    [[nodiscard]] bool isTurning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer;
    QColor m_color;
    int m_step = 0;
};
