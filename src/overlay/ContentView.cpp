/*
 * Draws a black rounded pill, centred at the top of a translucent widget, in the size held by the
 * hover monitor, which is created as the widget's child and started at the first show.
 */
#include "overlay/ContentView.h"

#include "overlay/HoverMonitor.h"

#include <QPainter>

NotchRootView::NotchRootView(QWidget *parent)
    : QWidget(parent)
    , m_hover(new HoverMonitor(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

NotchRootView::~NotchRootView() = default;

HoverMonitor &NotchRootView::hoverMonitor() const
{
    return *m_hover;
}

QPainterPath NotchRootView::silhouette() const
{
    QPainterPath path;
    const QSizeF size = m_hover->currentSize();
    path.addRoundedRect(
        QRectF((width() - size.width()) / 2, 0, size.width(), size.height()), 14, 14);
    return path;
}

void NotchRootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows skip start(), which would remove and reinstall both mouse monitors.
    if (!m_started) {
        m_started = true;
        m_hover->start();
    }
}

void NotchRootView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(silhouette(), Qt::black);
}
