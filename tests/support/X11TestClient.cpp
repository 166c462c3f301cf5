#include "support/X11TestClient.h"

#include <xcb/shape.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace {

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
    Freed reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

} // namespace

X11TestClient::X11TestClient()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return;
    }
    m_connection = c;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

X11TestClient::~X11TestClient()
{
    if (m_connection != nullptr)
        xcb_disconnect(m_connection);
}

xcb_window_t X11TestClient::createWindow(const QRect &geometry, quint32 rgb, bool overrideRedirect)
{
    const xcb_window_t window = xcb_generate_id(m_connection);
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
    sync();
    m_presses.removeAll(window);
}

void X11TestClient::setInputFocus(xcb_window_t window)
{
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    sync();
}

xcb_window_t X11TestClient::inputFocus()
{
    Freed reply(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return reply ? reply->focus : XCB_NONE;
}

void X11TestClient::movePointer(QPoint position)
{
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root,
        int16_t(position.x()), int16_t(position.y()), 0);
    sync();
}

void X11TestClient::movePointerBy(QPoint delta)
{
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, XCB_NONE,
        int16_t(delta.x()), int16_t(delta.y()), 0);
    sync();
}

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

int X11TestClient::buttonPresses(xcb_window_t window)
{
    readEvents();
    return int(m_presses.count(window));
}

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
    if (reply->bounding_shaped == 0) {
        const QRect whole = geometry(window);
        return { 0, 0, whole.width(), whole.height() };
    }
    return { reply->bounding_shape_extents_x, reply->bounding_shape_extents_y,
        reply->bounding_shape_extents_width, reply->bounding_shape_extents_height };
}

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
    const int stride = rect.width() * 4;
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(image.scanLine(y), data + y * stride, size_t(stride));
    return image;
}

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
        m_selectionWindow = 0;
    }
    sync();
}

bool X11TestClient::compositorSelectionOwned()
{
    Freed reply(xcb_get_selection_owner_reply(m_connection,
        xcb_get_selection_owner(m_connection, compositorAtom(m_connection)), nullptr));
    return reply && reply->owner != XCB_NONE;
}

void X11TestClient::sync()
{
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    readEvents();
}

void X11TestClient::readEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS)
            m_presses.append(reinterpret_cast<xcb_button_press_event_t *>(event)->event);
        std::free(event);
    }
}
