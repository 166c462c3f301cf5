#pragma once

#include "platform/RaiseLimiter.h"
#include "platform/XcbConnection.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace Platform {

// Watches the stacking of the root window's children and asks for the watched window to be
// raised when another window comes to lie above it (mapped, raised or circulated to the top).
// The requests are limited (RaiseLimiter): a few a second at most, and none for a window that
// keeps coming back above.
class StackingWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StackingWatch)

public:
    // Windows for which isExempt answers true (this application's popups) may lie above.
    using ExemptWindowTest = std::function<bool(unsigned window)>;
    using Now = std::function<RaiseLimiter::Clock::time_point()>;

    explicit StackingWatch(ExemptWindowTest isExempt, QObject *parent = nullptr);
    StackingWatch(
        ExemptWindowTest isExempt, RaiseLimiter::Limits limits, Now now, QObject *parent = nullptr);
    ~StackingWatch() override;

    // The X window to keep on top; 0 watches nothing.
    void setWatchedWindow(unsigned window) { m_watched = window; }

    [[nodiscard]] bool isRaisePending() const { return m_raise.isActive(); }
    [[nodiscard]] bool isLeftAbove(unsigned window) const;

Q_SIGNALS:
    // Put the watched window back on top now; the receiver does it.
    void raiseRequested();
    // `window` keeps coming back above the watched one; it is left there for a while.
    void leftAbove(unsigned window);

private:
    void handleEvent(const xcb_generic_event_t &event);
    void covered(unsigned window);
    void raise();

    XcbConnection m_connection;
    ExemptWindowTest m_isExempt;
    RaiseLimiter m_limiter;
    QTimer m_raise;
    unsigned m_watched = 0;
};

} // namespace Platform
