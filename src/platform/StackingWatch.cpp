#include "platform/StackingWatch.h"

#include <xcb/xcb.h>

namespace platform {

StackingWatch::StackingWatch(OwnWindowTest isOwn, QObject *parent)
    : QObject(parent)
    , m_isOwn(std::move(isOwn))
{
    xcb_connection_t *c = m_connection.get();
    if (c == nullptr)
        return;
    // A mask of this private connection: Qt's own root-window mask stays as it set it.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, m_connection.rootWindow(), XCB_CW_EVENT_MASK, &mask);
    m_connection.setEventHandler([this](const xcb_generic_event_t &event) { handleEvent(event); });
    m_connection.flush();
}

StackingWatch::~StackingWatch() = default;

void StackingWatch::handleEvent(const xcb_generic_event_t &event)
{
    if (m_watched == 0)
        return;
    unsigned window = 0;
    switch (event.response_type & 0x7f) {
    case XCB_MAP_NOTIFY:
        // A newly mapped window goes to the top of the stack.
        window = reinterpret_cast<const xcb_map_notify_event_t &>(event).window;
        break;
    case XCB_CONFIGURE_NOTIFY: {
        const auto &configure = reinterpret_cast<const xcb_configure_notify_event_t &>(event);
        if (configure.above_sibling != m_watched)
            return;
        window = configure.window;
        break;
    }
    case XCB_CIRCULATE_NOTIFY: {
        const auto &circulate = reinterpret_cast<const xcb_circulate_notify_event_t &>(event);
        if (circulate.place != XCB_PLACE_ON_TOP)
            return;
        window = circulate.window;
        break;
    }
    default: return;
    }
    if (window == m_watched || (m_isOwn && m_isOwn(window)))
        return;
    Q_EMIT coveredByAnotherWindow();
}

} // namespace platform
