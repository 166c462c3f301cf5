#pragma once

#include "platform/Desktop.h"
#include "platform/RawPointerMotion.h"

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <chrono>

namespace Platform {

// Pointer moves anywhere on the desktop at no idle cost: a raw motion event wakes a short poll
// of the pointer, and once the pointer rests the poll stops and raw events are armed again.
// The handler runs once per poll that finds the pointer moved with no button held, and once
// for every wake by a raw event (with no button held) wherever the pointer is.
class GlobalPointerMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalPointerMonitor)

public:
    static constexpr std::chrono::milliseconds pollInterval { 16 };
    // Polls without a move before the pointer counts as resting.
    static constexpr int restingPolls = 3;

    explicit GlobalPointerMonitor(Desktop::MonitorHandler handler, QObject *parent = nullptr);
    ~GlobalPointerMonitor() override;

    [[nodiscard]] bool isAvailable() const { return m_raw.isAvailable(); }
    [[nodiscard]] bool isPolling() const { return m_poll.isActive(); }

private:
    void wake();
    void poll();
    void check(bool woken);
    void rest();

    Desktop::MonitorHandler m_handler;
    RawPointerMotion m_raw;
    QTimer m_poll;
    QPoint m_last;
    int m_stillPolls = 0;
};

// Plain pointer moves, and the pointer entering or leaving a window, delivered to this
// application.
class LocalPointerMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalPointerMonitor)

public:
    explicit LocalPointerMonitor(Desktop::MonitorHandler handler, QObject *parent = nullptr);
    ~LocalPointerMonitor() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Desktop::MonitorHandler m_handler;
};

} // namespace Platform
