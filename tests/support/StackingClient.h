#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QRect>

#include <memory>

#include <xcb/xcb.h>

class QSocketNotifier;

// Another client that watches the stacking of the root window's children, reading its events on
// the test's own loop. It counts what the root window hears (every restack or move of a
// top-level window is one ConfigureNotify there) and can keep a window of its own on top the way
// other overlays and screen keyboards do: raised again whenever another window is placed above
// it or mapped.
class StackingClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StackingClient)

public:
    StackingClient();
    ~StackingClient() override;

    [[nodiscard]] bool isValid() const { return m_connection != nullptr; }

    // Events on the root window so far.
    [[nodiscard]] int configureNotifies() const { return m_configures; }
    [[nodiscard]] int mapNotifies() const { return m_maps; }
    [[nodiscard]] int createNotifies() const { return m_creates; }
    // Milliseconds since the last ConfigureNotify (or the last reset).
    [[nodiscard]] qint64 sinceLastConfigure() const { return m_sinceConfigure.elapsed(); }
    void resetCounts();

    // An override-redirect window that raises itself whenever it is covered.
    xcb_window_t createSelfRaisingWindow(const QRect &geometry, quint32 rgb);
    [[nodiscard]] int selfRaises() const { return m_selfRaises; }
    void destroySelfRaisingWindow();

    // Waits until the server has handled everything this client sent, and handles every event
    // that arrived meanwhile.
    void sync();

private:
    void readEvents();
    void handle(const xcb_generic_event_t &event);
    void raiseMine();

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    xcb_window_t m_mine = 0;
    int m_configures = 0;
    int m_maps = 0;
    int m_creates = 0;
    int m_selfRaises = 0;
    QElapsedTimer m_sinceConfigure;
};
