#pragma once

#include "platform/XcbConnection.h"

#include <QObject>

namespace Platform {

// Whether a compositing manager runs: someone owns the _NET_WM_CM_Sn selection of the screen.
// Without one, translucent windows show black where they are transparent.
class CompositorWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompositorWatch)

public:
    explicit CompositorWatch(QObject *parent = nullptr);
    ~CompositorWatch() override;

    [[nodiscard]] bool isActive() const { return m_active; }

Q_SIGNALS:
    void isActiveChanged();

private:
    void handleEvent(const xcb_generic_event_t &event);
    void setActive(bool active);

    XcbConnection m_connection;
    unsigned m_selection = 0;
    quint8 m_firstEvent = 0;
    bool m_active = false;
};

} // namespace Platform
