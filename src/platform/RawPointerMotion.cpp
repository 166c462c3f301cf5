/*
 * Turns the server's raw motion events into one moved() per arm(), over a connection this object
 * owns. The constructor sets m_available only once the connection, the extension and its version
 * have passed; otherwise arm() does nothing. arm() and disarm() go through select(), which changes
 * the server's selection and m_armed together. queryPointer() needs only the connection, so it can
 * answer without raw events.
 */
#include "platform/RawPointerMotion.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace Platform {

RawPointerMotion::RawPointerMotion(QObject *parent)
    : QObject(parent)
{
    xcb_connection_t *c = m_connection.get();
    if (c == nullptr)
        return;
    // libxcb keeps this reply in its own cache, so unlike the version reply it must not be freed.
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_input_id);
    if (extension == nullptr || extension->present == 0)
        return;
    // The server accepts XInput 2 requests only after the client announced its version; raw
    // events to every client need 2.1 or later.
    auto *version
        = xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
    // No reply counts as too old; 2.0 fails, while 2.1 and 3.0 pass.
    const bool recentEnough = version != nullptr
        && (version->major_version > 2
            || (version->major_version == 2 && version->minor_version >= 1));
    std::free(version);
    if (!recentEnough)
        return;
    m_opcode = extension->major_opcode;
    m_available = true;
    m_connection.setEventHandler([this](const xcb_generic_event_t &event) { handleEvent(event); });
}

RawPointerMotion::~RawPointerMotion() = default;

void RawPointerMotion::arm()
{
    if (m_available && !m_armed)
        select(true);
}

void RawPointerMotion::disarm()
{
    if (m_armed)
        select(false);
}

std::optional<RawPointerMotion::Sample> RawPointerMotion::queryPointer()
{
    xcb_connection_t *c = m_connection.get();
    if (c == nullptr)
        return std::nullopt;
    auto *reply
        = xcb_query_pointer_reply(c, xcb_query_pointer(c, m_connection.rootWindow()), nullptr);
    if (reply == nullptr)
        return std::nullopt;
    // The reply's mask also carries modifier keys, so Shift held alone must not count as a button.
    constexpr uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3
        | XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;
    const Sample sample { { reply->root_x, reply->root_y }, (reply->mask & buttons) != 0 };
    std::free(reply);
    // Events read while the reply was awaited would otherwise wait for the next one.
    m_connection.flush();
    return sample;
}

void RawPointerMotion::select(bool armed)
{
    // The mask word must follow its head directly in memory; the length 1 counts 32-bit words, and
    // a zero word ends the selection.
    struct {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask { { XCB_INPUT_DEVICE_ALL_MASTER, 1 },
        armed ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION) : 0u };
    xcb_input_xi_select_events(m_connection.get(), m_connection.rootWindow(), 1, &mask.head);
    m_armed = armed;
    m_connection.flush();
}

void RawPointerMotion::handleEvent(const xcb_generic_event_t &event)
{
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC)
        return;
    const auto &generic = reinterpret_cast<const xcb_ge_generic_event_t &>(event);
    if (generic.extension != m_opcode || generic.event_type != XCB_INPUT_RAW_MOTION)
        return;
    // Events already in flight when the selection was dropped are not a new move.
    if (!m_armed)
        return;
    // Disarming first lets a slot of moved() call arm() again; in the other order that new
    // selection would be dropped at once.
    disarm();
    Q_EMIT moved();
}

} // namespace Platform
