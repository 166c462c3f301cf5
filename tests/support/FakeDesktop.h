#pragma once

#include "platform/Desktop.h"

#include <QList>

#include <optional>

// A desktop whose screens and pointer a test sets. What is not set comes from the desktop it
// forwards to, if any; the monitors too, else they are fake ones that fire on request.
class FakeDesktop final : public Platform::Desktop
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeDesktop)

public:
    explicit FakeDesktop(Platform::Desktop *forwardTo = nullptr, QObject *parent = nullptr);
    ~FakeDesktop() override;

    void setScreens(const Platform::ScreenList &screens);
    // Back to the forwarded desktop's screens (or none).
    void clearScreens();
    void setPointerPosition(QPoint position);

    [[nodiscard]] Platform::ScreenList screens() const override;
    [[nodiscard]] QPoint pointerPosition() const override;
    [[nodiscard]] MonitorToken addGlobalMouseMovedMonitor(MonitorHandler handler) override;
    [[nodiscard]] MonitorToken addLocalMouseMovedMonitor(MonitorHandler handler) override;

    // Monitors installed and not yet removed (fake ones only).
    [[nodiscard]] int globalMonitorCount() const { return int(m_global.size()); }
    [[nodiscard]] int localMonitorCount() const { return int(m_local.size()); }
    // Runs every installed fake monitor's handler once, as for one pointer move.
    void fireGlobal() const;
    void fireLocal() const;
    // How often the pointer position was read.
    [[nodiscard]] int pointerReads() const { return m_pointerReads; }

private:
    struct Monitor;
    Platform::Desktop *m_forward;
    std::optional<Platform::ScreenList> m_screens;
    std::optional<QPoint> m_pointer;
    QList<Monitor *> m_global;
    QList<Monitor *> m_local;
    mutable int m_pointerReads = 0;
};

// Installs a desktop for the lifetime of a scope.
class ScopedDesktop final
{
    Q_DISABLE_COPY_MOVE(ScopedDesktop)

public:
    explicit ScopedDesktop(Platform::Desktop &desktop) { Platform::setDesktop(&desktop); }
    ~ScopedDesktop() { Platform::setDesktop(nullptr); }
};
