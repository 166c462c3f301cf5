#pragma once

#include "platform/Screens.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

namespace Platform {

// What the overlay needs from the desktop: its screens, the pointer, and pointer-move monitors.
// The real one talks to the X server; tests install their own with setDesktop().
class Desktop : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // An installed monitor; destroying it removes the monitor.
    using MonitorToken = std::unique_ptr<QObject>;
    using MonitorHandler = std::function<void()>;

    // In the system's order, the primary first.
    [[nodiscard]] virtual ScreenList screens() const = 0;
    // In Qt's global coordinates.
    [[nodiscard]] virtual QPoint pointerPosition() const = 0;

    // The handler runs on the GUI thread for pointer moves anywhere on the desktop (with no
    // button held). Null when no such monitor can be installed.
    [[nodiscard]] virtual MonitorToken addGlobalMouseMovedMonitor(MonitorHandler handler) = 0;
    // The handler runs for plain pointer moves delivered to this application's own windows.
    [[nodiscard]] virtual MonitorToken addLocalMouseMovedMonitor(MonitorHandler handler) = 0;

Q_SIGNALS:
    // A screen was added or removed, or a screen's geometry or the primary screen changed.
    void screensChanged();
};

// The desktop in use: the real one unless a test installed another.
[[nodiscard]] Desktop &desktop();
// Installs a replacement (not owned); nullptr restores the real desktop.
void setDesktop(Desktop *replacement);

} // namespace Platform
