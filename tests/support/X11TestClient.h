#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QStringList>

#include <xcb/xcb.h>

// A connection of its own to the test's X server and its root window; none when the server
// cannot be reached.
[[nodiscard]] xcb_connection_t *connectToTestServer(xcb_window_t &root);

// Another client of the test's X server: plain windows of its own, the pointer and buttons
// driven through XTEST (which raises raw input events, unlike a warp), and what the server
// shows and stacks.
class X11TestClient final
{
    Q_DISABLE_COPY_MOVE(X11TestClient)

public:
    X11TestClient();
    ~X11TestClient();

    [[nodiscard]] bool isValid() const { return m_connection != nullptr; }
    [[nodiscard]] xcb_window_t root() const { return m_root; }

    // A mapped window filled with rgb (0xRRGGBB) that hears button presses.
    xcb_window_t createWindow(const QRect &geometry, quint32 rgb, bool overrideRedirect = true);
    void raiseWindow(xcb_window_t window);
    void destroyWindow(xcb_window_t window);

    void setInputFocus(xcb_window_t window);
    [[nodiscard]] xcb_window_t inputFocus();

    // Absolute XTEST motion, or a relative one.
    void movePointer(QPoint position);
    void movePointerBy(QPoint delta);
    // A warp, as a program moves the pointer: no raw motion, only the core crossing events.
    void warpPointer(QPoint position);
    [[nodiscard]] QPoint pointerPosition();
    void pressButton(int button = 1);
    void releaseButton(int button = 1);
    void click(QPoint position, int button = 1);

    // Button presses that window of this client has heard so far.
    [[nodiscard]] int buttonPresses(xcb_window_t window);

    // The root window's children, bottom to top.
    [[nodiscard]] QList<xcb_window_t> stackingOrder();
    // Position on the root window and size.
    [[nodiscard]] QRect geometry(xcb_window_t window);
    // The bounding rectangles of a window's shape, or its whole area when it is not shaped.
    [[nodiscard]] QRect boundingShapeExtents(xcb_window_t window);
    // What the screen shows in that rectangle of the root window.
    [[nodiscard]] QImage grab(const QRect &rect);
    // The pointer's cursor as the server shows it now (XFixes).
    [[nodiscard]] QImage cursorImage();

    // A window's map state (XCB_MAP_STATE_*), and the root window's child that holds it (its
    // window manager's frame, or itself).
    [[nodiscard]] int mapState(xcb_window_t window);
    [[nodiscard]] xcb_window_t topLevelOf(xcb_window_t window);
    // Window-manager state: whether one runs, the ICCCM WM_STATE of a window (0 withdrawn,
    // 1 normal, 3 iconic, -1 none), its _NET_WM_STATE atoms by name, and the active window.
    [[nodiscard]] bool windowManagerRuns();
    [[nodiscard]] int wmState(xcb_window_t window);
    [[nodiscard]] QStringList netWmState(xcb_window_t window);
    [[nodiscard]] xcb_window_t activeWindow();
    // Asks the window manager to minimise a window, as its title bar's button does.
    void requestIconify(xcb_window_t window);
    // Tells a window that `area` of it came into view, as the server does when a window over it
    // goes.
    void sendExpose(xcb_window_t window, const QRect &area);

    // Pretends to be (or stops pretending to be) the compositing manager of screen 0.
    void setCompositorSelectionOwned(bool owned);
    [[nodiscard]] bool compositorSelectionOwned();

    // Waits until the server has handled everything sent so far.
    void sync();

private:
    void readEvents();
    [[nodiscard]] xcb_atom_t atom(const char *name);
    [[nodiscard]] QList<quint32> cardinals(xcb_window_t window, const char *property);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_selectionWindow = 0;
    QList<xcb_window_t> m_presses;
};
