/*
 * Opens a separate connection to the X server, finds the root window of its screen and delivers
 * events to one handler. A socket notifier starts readEvents() when data arrives; flush() delivers
 * events already taken off the socket, for which the notifier would stay silent. After a failed
 * connect the object stays empty: null connection, root 0, no notifier.
 */
#include "platform/XcbConnection.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>

namespace Platform {

XcbConnection::XcbConnection(QObject *parent)
    : QObject(parent)
{
    // The same display as Qt's: QX11Application does not expose its name, and DISPLAY is what
    // Qt itself read unless -display was given on the command line.
    const QByteArray display = qEnvironmentVariable("DISPLAY").toLocal8Bit();
    int screen = 0;
    xcb_connection_t *connection
        = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screen);
    // xcb_connect does not return null on failure but an object in error state, which still has to
    // be disconnected to free it.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return;
    }
    // Screens can be reached just by stepping: for display :0.1 the number is 1 and one step
    // arrives there. rem is 0 when the list has run out.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = it.data->root;
    m_screenNumber = screen;
    m_notifier = std::make_unique<QSocketNotifier>(
        xcb_get_file_descriptor(connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &XcbConnection::readEvents);
}

XcbConnection::~XcbConnection()
{
    // The notifier goes first because it watches the descriptor that xcb_disconnect closes.
    m_notifier.reset();
    if (m_connection != nullptr)
        xcb_disconnect(m_connection);
}

void XcbConnection::flush()
{
    if (m_connection == nullptr)
        return;
    xcb_flush(m_connection);
    while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection)) {
        if (m_handler)
            m_handler(*event);
        // xcb allocates events with malloc and leaves them to the caller, so the handler's
        // reference is valid during the call alone.
        std::free(event);
    }
}

void XcbConnection::readEvents()
{
    // A socket closed by its peer stays readable, so an enabled notifier would call this slot over
    // and over.
    if (xcb_connection_has_error(m_connection) != 0) {
        // The server went away; nothing more will arrive.
        m_notifier->setEnabled(false);
        return;
    }
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        if (m_handler)
            m_handler(*event);
        std::free(event);
    }
}

} // namespace Platform
