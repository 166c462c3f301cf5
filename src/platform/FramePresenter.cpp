#include "platform/FramePresenter.h"

#include <QGuiApplication>
#include <QSysInfo>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>

namespace Platform {

namespace {

xcb_connection_t *qtConnection()
{
    if (qGuiApp == nullptr)
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

bool thirtyTwoBitsAPixel(const xcb_setup_t *setup, uint8_t depth)
{
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem;
         xcb_format_next(&format))
        if (format.data->depth == depth)
            return format.data->bits_per_pixel == 32 && format.data->scanline_pad == 32;
    return false;
}

} // namespace

FramePresenter::~FramePresenter()
{
    release();
}

void FramePresenter::release()
{
    if (xcb_connection_t *c = qtConnection(); c != nullptr && c == m_connection && m_gc != 0)
        xcb_free_gc(c, m_gc);
    m_connection = nullptr;
    m_gc = 0;
    m_window = 0;
    m_usable = false;
}

void FramePresenter::adopt(std::uintptr_t window)
{
    release();
    m_window = window;
    xcb_connection_t *c = qtConnection();
    if (c == nullptr || window == 0)
        return;
    m_connection = c;
    xcb_get_geometry_reply_t *geometry
        = xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_drawable_t(window)), nullptr);
    if (geometry == nullptr)
        return;
    const uint8_t depth = geometry->depth;
    std::free(geometry);
    const xcb_setup_t *setup = xcb_get_setup(c);
    const bool hostOrder = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST)
        == (QSysInfo::ByteOrder == QSysInfo::LittleEndian);
    if ((depth != 32 && depth != 24) || !thirtyTwoBitsAPixel(setup, depth) || !hostOrder)
        return;
    m_depth = depth;
    m_gc = xcb_generate_id(c);
    xcb_create_gc(c, m_gc, xcb_drawable_t(window), 0, nullptr);
    m_usable = true;
}

bool FramePresenter::canPresent(const QWindow &window)
{
    if (window.handle() == nullptr || !window.isExposed())
        return false;
    const std::uintptr_t id = window.winId();
    if (id != m_window)
        adopt(id);
    return m_usable;
}

void FramePresenter::present(
    const QWindow &window, const QImage &image, QPoint imageOrigin, const QRegion &deviceRegion)
{
    if (!canPresent(window) || image.depth() != 32)
        return;
    // Looked up once a window: finding Qt's connection costs more than sending a small frame.
    xcb_connection_t *c = m_connection;
    // The largest request the server takes, less the request's own header.
    const size_t maxBytes = size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    const QRect inImage(imageOrigin, image.size());
    for (const QRect &area : deviceRegion) {
        const QRect rect = area & inImage;
        if (rect.isEmpty())
            continue;
        const int rowsPerRequest = std::max(1, int(maxBytes / (size_t(rect.width()) * 4)));
        for (int top = rect.top(); top <= rect.bottom(); top += rowsPerRequest) {
            const int rows = std::min(rowsPerRequest, rect.bottom() + 1 - top);
            m_rows.resize(size_t(rect.width()) * size_t(rows));
            for (int row = 0; row < rows; ++row) {
                const uchar *line = image.constScanLine(top + row - imageOrigin.y());
                std::memcpy(m_rows.data() + size_t(row) * size_t(rect.width()),
                    line + (rect.left() - imageOrigin.x()) * 4, size_t(rect.width()) * 4);
            }
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_drawable_t(m_window), m_gc,
                uint16_t(rect.width()), uint16_t(rows), int16_t(rect.left()), int16_t(top), 0,
                m_depth, uint32_t(m_rows.size() * 4),
                reinterpret_cast<const uint8_t *>(m_rows.data()));
        }
    }
    xcb_flush(c);
}

} // namespace Platform
