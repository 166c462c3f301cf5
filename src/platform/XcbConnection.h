#pragma once

#include <QObject>

#include <functional>
#include <memory>

#include <xcb/xcb.h>

class QSocketNotifier;

namespace Platform {

// A private connection to the X server whose events are read on the GUI thread. Selections made
// on it (root-window masks, raw input) never disturb those of Qt's own connection.
class XcbConnection final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(XcbConnection)

public:
    using EventHandler = std::function<void(const xcb_generic_event_t &event)>;

    // Connects to the display Qt uses; isValid() tells whether that worked.
    explicit XcbConnection(QObject *parent = nullptr);
    ~XcbConnection() override;

    [[nodiscard]] bool isValid() const { return m_connection != nullptr; }
    [[nodiscard]] xcb_connection_t *get() const { return m_connection; }
    [[nodiscard]] unsigned rootWindow() const { return m_root; }
    [[nodiscard]] int screenNumber() const { return m_screenNumber; }

    void setEventHandler(EventHandler handler) { m_handler = std::move(handler); }

    // Sends what is queued and handles every event already read, including those that arrived
    // while a reply was awaited.
    void flush();

private:
    void readEvents();

    xcb_connection_t *m_connection = nullptr;
    unsigned m_root = 0;
    int m_screenNumber = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    EventHandler m_handler;
};

} // namespace Platform
