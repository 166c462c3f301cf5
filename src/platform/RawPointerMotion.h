#pragma once

#include "platform/XcbConnection.h"

#include <QObject>
#include <QPoint>

#include <optional>

namespace Platform {

// XInput 2 raw pointer motion selected on the root window: it reports moves anywhere on the
// desktop, over any client's windows. Armed, the first raw event emits moved() and disarms, so
// a moving pointer costs one event until the next arm().
class RawPointerMotion final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RawPointerMotion)

public:
    explicit RawPointerMotion(QObject *parent = nullptr);
    ~RawPointerMotion() override;

    // Whether the server offers XInput 2 raw events on this connection.
    [[nodiscard]] bool isAvailable() const { return m_available; }
    [[nodiscard]] bool isArmed() const { return m_armed; }

    void arm();
    void disarm();

    struct Sample {
        QPoint position; // root-window pixels
        bool buttonsDown = false;
    };
    // The pointer as the server sees it, read on the same connection as arm(): a move after
    // the reply raises a raw event.
    [[nodiscard]] std::optional<Sample> queryPointer();

Q_SIGNALS:
    void moved();

private:
    void select(bool armed);
    void handleEvent(const xcb_generic_event_t &event);

    XcbConnection m_connection;
    bool m_available = false;
    bool m_armed = false;
    quint8 m_opcode = 0;
};

} // namespace Platform
