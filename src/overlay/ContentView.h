#pragma once

#include <QPainterPath>
#include <QWidget>

class HoverMonitor;

// The root view of the overlay window: owns the pill's observable objects and draws the pill.
class NotchRootView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotchRootView)

public:
    explicit NotchRootView(QWidget *parent = nullptr);
    ~NotchRootView() override;

    [[nodiscard]] HoverMonitor &hoverMonitor() const;

    // The pill's outline in this widget's coordinates; the window's shape without a compositor.
    [[nodiscard]] QPainterPath silhouette() const;

Q_SIGNALS:
    void silhouetteChanged();
    // The window should let mouse events through (true) or take them (false).
    void ignoresMouseEventsRequested(bool ignores);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    HoverMonitor *m_hover;
    bool m_started = false;
};
