/*
 * Acts as a separate X client that makes windows, fakes input and reads back what the server
 * holds. Methods that change something end in sync(), which waits for the server and then drains
 * the event queue, noting button presses in m_presses. Queries wait for their own reply and give
 * an empty or neutral value when none comes. Everything but destruction needs a connection, which
 * stays null when the server could not be reached.
 */
#include "support/X11TestClient.h"

#include <xcb/shape.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Owns a reply that xcb allocated with malloc and frees it at the end of the scope. A null reply
// is allowed, so callers test it before using ->. Copying is disabled because two owners would
// free the same memory.
template<typename Reply> struct Freed {
    Reply *reply;
    explicit Freed(Reply *r)
        : reply(r)
    {
    }
    ~Freed() { std::free(reply); }
    Freed(const Freed &) = delete;
    Freed &operator=(const Freed &) = delete;
    Reply *operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

xcb_atom_t compositorAtom(xcb_connection_t *c)
{
    const char name[] = "_NET_WM_CM_S0";
    // sizeof counts the terminating zero, which is not part of the atom's name. The 0 before it
    // asks the server to create the atom if it does not exist yet.
    Freed reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

} // namespace

// Connects to the display named by the environment. `root` is written only on success, with the
// root window of the first screen.
xcb_connection_t *connectToTestServer(xcb_window_t &root)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        // xcb_connect() returns an object even when it fails, and that object must still be
        // released.
        xcb_disconnect(c);
        return nullptr;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    return c;
}

X11TestClient::X11TestClient()
{
    m_connection = connectToTestServer(m_root);
}

X11TestClient::~X11TestClient()
{
    if (m_connection != nullptr)
        xcb_disconnect(m_connection);
}

xcb_window_t X11TestClient::createWindow(const QRect &geometry, quint32 rgb, bool overrideRedirect)
{
    const xcb_window_t window = xcb_generate_id(m_connection);
    // The values must follow the order of the mask bits. Selecting button presses here is what
    // lets buttonPresses() count them for this window.
    const uint32_t values[] = { rgb, overrideRedirect ? 1u : 0u,
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_EXPOSURE };
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, int16_t(geometry.x()),
        int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(m_connection, window);
    sync();
    return window;
}

void X11TestClient::raiseWindow(xcb_window_t window)
{
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    sync();
}

void X11TestClient::destroyWindow(xcb_window_t window)
{
    xcb_destroy_window(m_connection, window);
    // Presses still on their way are read here, before the window's entries are removed, so none
    // is left behind for its id.
    sync();
    m_presses.removeAll(window);
}

void X11TestClient::setInputFocus(xcb_window_t window)
{
    // The second argument says where focus goes if the window stops being viewable. Focusing a
    // window that is not viewable is an error to the server and leaves the focus where it was.
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    sync();
}

// The result can also be the special value XCB_INPUT_FOCUS_POINTER_ROOT, which is no window's id.
xcb_window_t X11TestClient::inputFocus()
{
    Freed reply(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return reply ? reply->focus : XCB_NONE;
}

void X11TestClient::movePointer(QPoint position)
{
    // With detail 0 the coordinates are absolute on the given root window.
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
        int16_t(position.x()), int16_t(position.y()), 0);
    sync();
}

void X11TestClient::movePointerBy(QPoint delta)
{
    // With detail 1 the coordinates are an offset from the pointer's present position.
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, XCB_NONE,
        int16_t(delta.x()), int16_t(delta.y()), 0);
    sync();
}

void X11TestClient::warpPointer(QPoint position)
{
    // With no source window the warp happens wherever the pointer is.
    xcb_warp_pointer(
        m_connection, XCB_NONE, m_root, 0, 0, 0, 0, int16_t(position.x()), int16_t(position.y()));
    sync();
}

// A failed query gives (0,0), which cannot be told from the top left corner.
QPoint X11TestClient::pointerPosition()
{
    Freed reply(
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr));
    return reply ? QPoint(reply->root_x, reply->root_y) : QPoint();
}

void X11TestClient::pressButton(int button)
{
    xcb_test_fake_input(
        m_connection, XCB_BUTTON_PRESS, uint8_t(button), XCB_CURRENT_TIME, m_root, 0, 0, 0);
    sync();
}

void X11TestClient::releaseButton(int button)
{
    xcb_test_fake_input(
        m_connection, XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME, m_root, 0, 0, 0);
    sync();
}

void X11TestClient::click(QPoint position, int button)
{
    movePointer(position);
    pressButton(button);
    releaseButton(button);
}

// Counts the presses recorded since the window was made. This reads what has arrived without a
// round trip; pressButton() has already made one.
int X11TestClient::buttonPresses(xcb_window_t window)
{
    readEvents();
    return int(m_presses.count(window));
}

// The server lists the root's children from bottom to top, so the last entry is the topmost
// window.
QList<xcb_window_t> X11TestClient::stackingOrder()
{
    Freed reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    QList<xcb_window_t> children;
    if (!reply)
        return children;
    const xcb_window_t *ids = xcb_query_tree_children(reply.reply);
    const int count = xcb_query_tree_children_length(reply.reply);
    for (int i = 0; i < count; ++i)
        children.append(ids[i]);
    return children;
}

QRect X11TestClient::geometry(xcb_window_t window)
{
    Freed reply(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    if (!reply)
        return {};
    // The geometry reply places the window relative to its parent, which may be a window manager's
    // frame. Translating the window's own origin gives its place on the root: at (4,24) in a frame
    // whose inside starts at (100,50), it is (104,74).
    Freed translated(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (!translated)
        return {};
    return { translated->dst_x, translated->dst_y, reply->width, reply->height };
}

QRect X11TestClient::boundingShapeExtents(xcb_window_t window)
{
    Freed reply(xcb_shape_query_extents_reply(
        m_connection, xcb_shape_query_extents(m_connection, window), nullptr));
    if (!reply)
        return {};
    // An unshaped window is reported as its full size at the origin, because shape extents are
    // relative to the window and not to the screen.
    if (reply->bounding_shaped == 0) {
        const QRect whole = geometry(window);
        return { 0, 0, whole.width(), whole.height() };
    }
    return { reply->bounding_shape_extents_x, reply->bounding_shape_extents_y,
        reply->bounding_shape_extents_width, reply->bounding_shape_extents_height };
}

// The rectangle must lie within the screen; otherwise the server answers with an error and the
// image comes back null.
QImage X11TestClient::grab(const QRect &rect)
{
    Freed reply(xcb_get_image_reply(m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(rect.x()),
            int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
        nullptr));
    if (!reply)
        return {};
    // A depth-24 root on this server: 32 bits per pixel, blue first, which is RGB32's layout.
    QImage image(rect.size(), QImage::Format_RGB32);
    const uint8_t *data = xcb_get_image_data(reply.reply);
    // Four bytes per pixel leave no padding between the server's rows: 10 pixels take 40 bytes,
    // and row 2 starts at byte 80.
    const int stride = rect.width() * 4;
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(image.scanLine(y), data + y * stride, size_t(stride));
    return image;
}

QImage X11TestClient::cursorImage()
{
    // The server answers XFixes requests only once the version has been agreed.
    std::free(xcb_xfixes_query_version_reply(m_connection,
        xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    Freed reply(xcb_xfixes_get_cursor_image_reply(
        m_connection, xcb_xfixes_get_cursor_image(m_connection), nullptr));
    if (!reply)
        return {};
    QImage image(reply->width, reply->height, QImage::Format_ARGB32_Premultiplied);
    const uint32_t *pixels = xcb_xfixes_get_cursor_image_cursor_image(reply.reply);
    // `pixels` counts in whole 32-bit pixels while memcpy counts in bytes, so only the length is
    // multiplied by 4.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), pixels + y * image.width(), size_t(image.width()) * 4);
    return image;
}

// A window that cannot be queried, such as a destroyed one, counts as unmapped.
int X11TestClient::mapState(xcb_window_t window)
{
    Freed reply(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return reply ? int(reply->map_state) : int(XCB_MAP_STATE_UNMAPPED);
}

// Climbs from parent to parent until the next one up is the root. Under a window manager that
// reparents, this gives the frame; for a window directly on the root, the window itself. If a
// query fails on the way, the last window reached is returned.
xcb_window_t X11TestClient::topLevelOf(xcb_window_t window)
{
    while (window != XCB_NONE) {
        Freed reply(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!reply || reply->parent == m_root || reply->parent == XCB_NONE)
            return window;
        window = reply->parent;
    }
    return window;
}

xcb_atom_t X11TestClient::atom(const char *name)
{
    Freed reply(xcb_intern_atom_reply(m_connection,
        xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

// Reads up to 64 items of a 32-bit property of whatever type, so it serves windows and atoms as
// well as numbers. A property that does not exist has format 0 and gives an empty list.
QList<quint32> X11TestClient::cardinals(xcb_window_t window, const char *property)
{
    Freed reply(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
        nullptr));
    QList<quint32> values;
    if (!reply || reply->format != 32)
        return values;
    const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply.reply));
    // The length is in bytes: 8 bytes are two items.
    const int count = xcb_get_property_value_length(reply.reply) / 4;
    for (int i = 0; i < count; ++i)
        values.append(data[i]);
    return values;
}

bool X11TestClient::windowManagerRuns()
{
    const QList<quint32> check = cardinals(m_root, "_NET_SUPPORTING_WM_CHECK");
    // The root's property names a window of the manager's, which must carry the same property
    // naming itself. A value left behind by a manager that has gone fails here, as its window no
    // longer answers.
    return !check.isEmpty() && cardinals(check.first(), "_NET_SUPPORTING_WM_CHECK") == check;
}

// Gives -1 when the property is absent; otherwise its first item, where 1 is normal and 3 is
// iconic.
int X11TestClient::wmState(xcb_window_t window)
{
    const QList<quint32> state = cardinals(window, "WM_STATE");
    return state.isEmpty() ? -1 : int(state.first());
}

QStringList X11TestClient::netWmState(xcb_window_t window)
{
    QStringList names;
    const QList<quint32> atoms = cardinals(window, "_NET_WM_STATE");
    for (const quint32 a : atoms) {
        Freed reply(
            xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, a), nullptr));
        if (reply)
            names.append(QString::fromLatin1(
                xcb_get_atom_name_name(reply.reply), xcb_get_atom_name_name_length(reply.reply)));
    }
    return names;
}

xcb_window_t X11TestClient::activeWindow()
{
    const QList<quint32> active = cardinals(m_root, "_NET_ACTIVE_WINDOW");
    return active.isEmpty() ? XCB_NONE : active.first();
}

// Asks the window manager to iconify the window. The message goes to the root, with the masks a
// manager listens on, and names the window inside. sync() waits for the server only, so the
// manager may not have acted yet on return.
void X11TestClient::requestIconify(xcb_window_t window)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_CHANGE_STATE");
    event.data.data32[0] = 3; // IconicState
    xcb_send_event(m_connection, 0, m_root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&event));
    sync();
}

// Sends the window an Expose event without uncovering anything. The count field stays 0, which
// marks the event as the last of its series.
void X11TestClient::sendExpose(xcb_window_t window, const QRect &area)
{
    xcb_expose_event_t event {};
    event.response_type = XCB_EXPOSE;
    event.window = window;
    event.x = uint16_t(area.x());
    event.y = uint16_t(area.y());
    event.width = uint16_t(area.width());
    event.height = uint16_t(area.height());
    xcb_send_event(
        m_connection, 0, window, XCB_EVENT_MASK_EXPOSURE, reinterpret_cast<const char *>(&event));
    sync();
}

// Claims or gives up the selection by which a compositing manager makes itself known. Repeated
// claims reuse one window, an input-only one outside the screen that shows nothing.
void X11TestClient::setCompositorSelectionOwned(bool owned)
{
    const xcb_atom_t atom = compositorAtom(m_connection);
    if (owned) {
        if (m_selectionWindow == 0) {
            m_selectionWindow = xcb_generate_id(m_connection);
            xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_selectionWindow, m_root, -1, -1,
                1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        }
        xcb_set_selection_owner(m_connection, m_selectionWindow, atom, XCB_CURRENT_TIME);
    } else if (m_selectionWindow != 0) {
        // As a compositor that quits: its window goes away with the selection.
        xcb_destroy_window(m_connection, m_selectionWindow);
        // Clearing the id makes the next claim create a new window and a second release do
        // nothing.
        m_selectionWindow = 0;
    }
    sync();
}

// True for an owner in another client too, not just the window made here.
bool X11TestClient::compositorSelectionOwned()
{
    Freed reply(xcb_get_selection_owner_reply(m_connection,
        xcb_get_selection_owner(m_connection, compositorAtom(m_connection)), nullptr));
    return reply && reply->owner != XCB_NONE;
}

void X11TestClient::sync()
{
    // Requests are handled in order, so the reply to this small one shows that the earlier ones
    // are done and that the events they caused for this client have arrived. Other clients may
    // still be reacting to theirs.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    readEvents();
}

void X11TestClient::readEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // The mask drops the bit that marks events sent by another client. Other events, and
        // errors from unchecked requests, are freed unread.
        if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS)
            m_presses.append(reinterpret_cast<xcb_button_press_event_t *>(event)->event);
        std::free(event);
    }
}
