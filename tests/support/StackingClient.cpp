/*
 * Listens on its own X connection for changes to the root window's children and counts them.
 * Events arrive through the socket notifier or through sync(), and both ways end in handle(),
 * which also raises the client's own window when another covers it. Those raises come back as
 * ConfigureNotify events, so they add to that count too.
 */
#include "support/StackingClient.h"

#include "support/X11TestClient.h"

#include <QSocketNotifier>

#include <cstdlib>

StackingClient::StackingClient()
{
    xcb_connection_t *c = connectToTestServer(m_root);
    if (c == nullptr)
        return;
    m_connection = c;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &mask);
    m_notifier
        = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &StackingClient::readEvents);
    m_sinceConfigure.start();
    sync();
}

StackingClient::~StackingClient()
{
    // The notifier watches the connection's descriptor, so it goes before the descriptor is
    // closed.
    m_notifier.reset();
    if (m_connection != nullptr)
        xcb_disconnect(m_connection);
}

void StackingClient::resetCounts()
{
    // Counts the events already on their way first, so that they do not show up after the reset.
    sync();
    m_configures = 0;
    m_maps = 0;
    m_creates = 0;
    m_selfRaises = 0;
    m_sinceConfigure.start();
}

xcb_window_t StackingClient::createSelfRaisingWindow(const QRect &geometry, quint32 rgb)
{
    m_mine = xcb_generate_id(m_connection);
    // The values must follow the order of the mask bits: background pixel, then override-redirect.
    const uint32_t values[] = { rgb, 1u };
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_mine, m_root, int16_t(geometry.x()),
        int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(m_connection, m_mine);
    sync();
    return m_mine;
}

void StackingClient::destroySelfRaisingWindow()
{
    if (m_mine == 0)
        return;
    xcb_destroy_window(m_connection, m_mine);
    m_mine = 0;
    sync();
}

void StackingClient::sync()
{
    // The server works through requests in order, so this reply means the earlier ones are done.
    // Waiting for it can move events from the socket into xcb's queue, where the notifier cannot
    // see them; hence the read that follows.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    readEvents();
}

void StackingClient::readEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        handle(*event);
        std::free(event);
    }
}

void StackingClient::handle(const xcb_generic_event_t &event)
{
    switch (event.response_type & 0x7f) {
    case XCB_CREATE_NOTIFY: ++m_creates; break;
    case XCB_MAP_NOTIFY: {
        ++m_maps;
        const auto &map = reinterpret_cast<const xcb_map_notify_event_t &>(event);
        if (m_mine != 0 && map.window != m_mine)
            raiseMine();
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        ++m_configures;
        m_sinceConfigure.start();
        const auto &configure = reinterpret_cast<const xcb_configure_notify_event_t &>(event);
        // above_sibling is the window directly beneath the configured one, so this holds when
        // another window lands right on top of ours. Leaving out our own events keeps a raise from
        // triggering the next.
        if (m_mine != 0 && configure.window != m_mine && configure.above_sibling == m_mine)
            raiseMine();
        break;
    }
    default: break;
    }
}

void StackingClient::raiseMine()
{
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_connection, m_mine, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(m_connection);
    ++m_selfRaises;
}
