#pragma once

#include "platform/XcbConnection.h"

#include <QObject>

#include <functional>

namespace platform {

// Watches the stacking of the root window's children and tells when another window comes to
// lie above the watched one (mapped, raised or circulated to the top).
class StackingWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StackingWatch)

public:
    // Windows for which isOwn answers true (this application's menus and tooltips) never count.
    using OwnWindowTest = std::function<bool(unsigned window)>;

    explicit StackingWatch(OwnWindowTest isOwn, QObject *parent = nullptr);
    ~StackingWatch() override;

    // The X window to keep on top; 0 watches nothing.
    void setWatchedWindow(unsigned window) { m_watched = window; }

Q_SIGNALS:
    void coveredByAnotherWindow();

private:
    void handleEvent(const xcb_generic_event_t &event);

    XcbConnection m_connection;
    OwnWindowTest m_isOwn;
    unsigned m_watched = 0;
};

} // namespace platform
