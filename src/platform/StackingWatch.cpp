#include "platform/StackingWatch.h"

#include <xcb/xcb.h>

namespace Platform {

StackingWatch::StackingWatch(ExemptWindowTest isExempt, QObject *parent)
    : QObject(parent)
    , m_isExempt(std::move(isExempt))
{
    m_raise.setSingleShot(true);
    // Coarse timers may fire early, and the interval is the limit.
    m_raise.setTimerType(Qt::PreciseTimer);
    connect(&m_raise, &QTimer::timeout, this, &StackingWatch::raise);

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

bool StackingWatch::isLeftAbove(unsigned window) const
{
    return m_limiter.isLeftAbove(window, RaiseLimiter::Clock::now());
}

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
    case XCB_DESTROY_NOTIFY:
        m_limiter.forget(reinterpret_cast<const xcb_destroy_notify_event_t &>(event).window);
        return;
    default: return;
    }
    if (window == m_watched || (m_isExempt && m_isExempt(window)))
        return;
    covered(window);
}

void StackingWatch::covered(unsigned window)
{
    const RaiseLimiter::Clock::time_point now = RaiseLimiter::Clock::now();
    switch (m_limiter.covered(window, now)) {
    case RaiseLimiter::Answer::LeaveAbove: return;
    case RaiseLimiter::Answer::GiveUp: Q_EMIT leftAbove(window); return;
    case RaiseLimiter::Answer::Raise: break;
    }
    // A burst of stacking changes, or covers faster than the limit allows, raise once.
    if (!m_raise.isActive())
        m_raise.start(m_limiter.untilNextRaise(now));
}

void StackingWatch::raise()
{
    m_limiter.raised(RaiseLimiter::Clock::now());
    Q_EMIT raiseRequested();
}

} // namespace Platform
