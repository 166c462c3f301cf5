/*
 * Interns the screen's compositing-manager selection, asks XFixes for events about its owner, then
 * reads the current owner once. Later events pass through handleEvent() to setActive(), which
 * signals only real changes. Without a connection or the atom the state stays inactive; without
 * XFixes the first reading stands for good.
 */
#include "platform/CompositorWatch.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <string>

namespace Platform {

CompositorWatch::CompositorWatch(QObject *parent)
    : QObject(parent)
{
    xcb_connection_t *c = m_connection.get();
    if (c == nullptr)
        return;
    const std::string name = "_NET_WM_CM_S" + std::to_string(m_connection.screenNumber());
    auto *atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.data()), nullptr);
    if (atom == nullptr)
        return;
    m_selection = atom->atom;
    std::free(atom);

    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes != nullptr && xfixes->present != 0) {
        // XFixes expects a client to negotiate the version before its other requests; the reply
        // itself is not needed.
        std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr));
        m_firstEvent = xfixes->first_event;
        // Selected before the owner is read, so that no change falls in between.
        xcb_xfixes_select_selection_input(c, m_connection.rootWindow(), m_selection,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        m_connection.setEventHandler(
            [this](const xcb_generic_event_t &event) { handleEvent(event); });
    }
    auto *owner
        = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr);
    // Set without a signal, since nobody can be connected during construction.
    m_active = owner != nullptr && owner->owner != XCB_NONE;
    std::free(owner);
    m_connection.flush();
}

CompositorWatch::~CompositorWatch() = default;

void CompositorWatch::handleEvent(const xcb_generic_event_t &event)
{
    // The mask drops the bit that marks events sent by another client. A zero m_firstEvent means
    // XFixes was not found.
    if (m_firstEvent == 0
        || (event.response_type & 0x7f) != m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return;
    const auto &notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t &>(event);
    if (notify.selection != m_selection)
        return;
    // The window-destroy and client-close subtypes mean the owner is gone, so they count as
    // inactive whatever `owner` holds.
    setActive(notify.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER
        && notify.owner != XCB_NONE);
}

void CompositorWatch::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT isActiveChanged();
}

} // namespace Platform
