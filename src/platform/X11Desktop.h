/*
 * Implements the Desktop interface with Qt's screen and cursor classes and the pointer monitors.
 */
#pragma once

#include "platform/Desktop.h"

class QScreen;

namespace Platform {

// The desktop of the X server Qt is connected to.
class X11Desktop final : public Desktop
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(X11Desktop)

public:
    explicit X11Desktop(QObject *parent = nullptr);
    ~X11Desktop() override;

    [[nodiscard]] ScreenList screens() const override;
    [[nodiscard]] QPoint pointerPosition() const override;
    [[nodiscard]] MonitorToken addGlobalMouseMovedMonitor(MonitorHandler handler) override;
    [[nodiscard]] MonitorToken addLocalMouseMovedMonitor(MonitorHandler handler) override;

private:
    // To be called once per screen: a second call would connect again and emit screensChanged
    // twice for one geometry change.
    void watchScreen(QScreen *screen);
};

} // namespace Platform
