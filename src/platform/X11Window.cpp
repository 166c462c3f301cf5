/*
 * Sends shape and stacking requests for a window over the connection Qt itself uses. Each
 * operation looks up that connection, does nothing without it, queues one request and flushes. No
 * reply is awaited, so the caller is not told of a failure.
 */
#include "platform/X11Window.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cmath>
#include <vector>

namespace Platform {

xcb_connection_t *qtConnection()
{
    if (qGuiApp == nullptr)
        return nullptr;
    // Null when Qt runs on another platform plugin, for example Wayland.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

namespace {

void setShape(QWindow &window, xcb_shape_kind_t kind, const QRegion &region)
{
    xcb_connection_t *c = qtConnection();
    if (c == nullptr)
        return;
    const qreal ratio = window.devicePixelRatio();
    std::vector<xcb_rectangle_t> rectangles;
    rectangles.reserve(size_t(region.rectCount()));
    for (const QRect &r : region) {
        // Edges are rounded outwards so that no partly covered device pixel is cut off.
        const int left = int(std::floor(r.x() * ratio));
        const int top = int(std::floor(r.y() * ratio));
        // At ratio 1.5 a rectangle with x 1 and width 3 spans 1.5 to 6, so it is sent with left 1
        // and width 5.
        const int right = int(std::ceil((r.x() + r.width()) * ratio));
        const int bottom = int(std::ceil((r.y() + r.height()) * ratio));
        rectangles.push_back(
            { int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top) });
    }
    // Outward rounding can make neighbouring rectangles overlap, so no ordering is promised to the
    // server. SET replaces the former shape; an empty region sends no rectangles and leaves an
    // empty shape, not the default one.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED,
        xcb_window_t(window.winId()), 0, 0, uint32_t(rectangles.size()), rectangles.data());
    xcb_flush(c);
}

void resetShape(QWindow &window, xcb_shape_kind_t kind)
{
    xcb_connection_t *c = qtConnection();
    if (c == nullptr)
        return;
    // A mask of none removes the shape, which gives the window its full default extent again.
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, kind, xcb_window_t(window.winId()), 0, 0, XCB_PIXMAP_NONE);
    xcb_flush(c);
}

} // namespace

void setInputShape(QWindow &window, const QRegion &region)
{
    setShape(window, XCB_SHAPE_SK_INPUT, region);
}

void resetInputShape(QWindow &window)
{
    resetShape(window, XCB_SHAPE_SK_INPUT);
}

void setBoundingShape(QWindow &window, const QRegion &region)
{
    setShape(window, XCB_SHAPE_SK_BOUNDING, region);
}

void resetBoundingShape(QWindow &window)
{
    resetShape(window, XCB_SHAPE_SK_BOUNDING);
}

void raiseWindow(QWindow &window)
{
    xcb_connection_t *c = qtConnection();
    if (c == nullptr)
        return;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    // With no sibling named, ABOVE asks for the top of the whole stack rather than a place just
    // over one window.
    xcb_configure_window(c, xcb_window_t(window.winId()), XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(c);
}

} // namespace Platform
