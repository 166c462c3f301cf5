/*
 * Copies regions of a 32-bit image into an X11 window over Qt's connection. canPresent() adopts a
 * window when its id changes, checking its pixel format and making a graphics context; present()
 * then clips each rectangle to the image and sends it from the shared ring, or inside ordinary
 * requests where the ring has no place for it. The ring belongs to the connection rather than the
 * window, so it outlives a change of window.
 */
#include "platform/FramePresenter.h"

#include "platform/X11Window.h"

#include <QGuiApplication>
#include <QSysInfo>
#include <QWindow>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

namespace Platform {

namespace {

// Frames of a line change take some 40 KB; the ring comes round every few seconds.
constexpr std::size_t ringBytes = std::size_t(2) << 20;

// Copies `rows` rows of `rect` (in the window's device pixels) from `image`, whose first pixel lies
// at `imageOrigin`, to `to`, packed as the server takes them: four bytes a pixel, no padding.
void copyRows(const QImage &image, QPoint imageOrigin, const QRect &rect, int rows, void *to)
{
    // With `rect` starting at x 10, 3 pixels wide, and the image at x 4, each row copies 12 bytes
    // from byte 24 of its scan line.
    const std::size_t rowBytes = std::size_t(rect.width()) * 4;
    auto *out = static_cast<std::uint8_t *>(to);
    for (int row = 0; row < rows; ++row) {
        const uchar *line = image.constScanLine(rect.top() + row - imageOrigin.y());
        std::memcpy(out + std::size_t(row) * rowBytes,
            line + std::size_t(rect.left() - imageOrigin.x()) * 4, rowBytes);
    }
}

// The first format listed for `depth` decides. A depth of 24 may also be stored in 24 bits, which
// would not match the four bytes a pixel that copyRows() packs; a depth the server does not list
// gives false.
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
    detachRing();
}

// Every failure leaves m_ring null, so ringPlace() finds no place and frames go through requests.
// The next adopted window tries again.
void FramePresenter::attachRing()
{
    xcb_connection_t *c = m_connection;
    if (m_ring != nullptr || c == nullptr)
        return;
    const xcb_query_extension_reply_t *shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (shm == nullptr || !shm->present)
        return;
    // Only this user (and the server's own) may attach it; it goes once both have let it go.
    const int id = shmget(IPC_PRIVATE, ringBytes, IPC_CREAT | 0600);
    if (id < 0)
        return;
    void *memory = shmat(id, nullptr, 0);
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    // The checked request waits for the server's answer, so the server has attached the segment,
    // or refused it, before the id is removed below. The final 1 lets the server only read.
    xcb_generic_error_t *error = memory == reinterpret_cast<void *>(-1)
        ? nullptr
        : xcb_request_check(c, xcb_shm_attach_checked(c, segment, uint32_t(id), 1));
    // Runs on failure too, so the segment cannot outlast its users: the system frees it after the
    // last detach.
    shmctl(id, IPC_RMID, nullptr);
    if (memory == reinterpret_cast<void *>(-1))
        return;
    if (error != nullptr) {
        // A server on another machine, or one that may not read this user's memory.
        std::free(error);
        shmdt(memory);
        return;
    }
    m_ringConnection = c;
    m_segment = segment;
    m_ring = static_cast<std::uint8_t *>(memory);
    m_ringUsed = 0;
}

void FramePresenter::detachRing()
{
    if (m_ring == nullptr)
        return;
    // Compared with Qt's current connection because the stored one may already be closed. It does
    // not use m_connection, which release() has cleared by the time the destructor comes here.
    if (xcb_connection_t *c = qtConnection(); c != nullptr && c == m_ringConnection) {
        xcb_shm_detach(c, m_segment);
        xcb_flush(c);
    }
    shmdt(m_ring);
    m_ring = nullptr;
    m_ringConnection = nullptr;
}

// A frame may take at most half the ring; a larger one gets null. The place stays valid for the
// server until the ring comes round.
std::uint8_t *FramePresenter::ringPlace(std::size_t bytes)
{
    if (m_ring == nullptr || m_ringConnection != m_connection || bytes > ringBytes / 2)
        return nullptr;
    if (m_ringUsed + bytes > ringBytes) {
        // Back to the start, once the server has read every frame sent from there.
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_ringUsed = 0;
    }
    std::uint8_t *place = m_ring + m_ringUsed;
    // Rounded up to 64 bytes: 100 bytes take 128. The ring's size is a multiple of 64 too, so
    // rounding never carries m_ringUsed past its end.
    m_ringUsed += (bytes + 63) & ~std::size_t(63);
    return place;
}

// Forgets the window but keeps the ring. The graphics context is freed only while its connection
// is still Qt's.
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
    // Kept even if the checks below fail, so that canPresent() does not repeat the round trip for
    // an unusable window on every frame.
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
    attachRing();
}

bool FramePresenter::canPresent(const QWindow &window)
{
    // Checked before winId(), which would create a native window where there is none yet.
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
    const QRect inImage(imageOrigin, image.size());
    for (const QRect &area : deviceRegion) {
        const QRect rect = area & inImage;
        if (rect.isEmpty())
            continue;
        const std::size_t rowBytes = std::size_t(rect.width()) * 4;
        std::uint8_t *place = ringPlace(rowBytes * std::size_t(rect.height()));
        if (place == nullptr) {
            putThroughRequest(image, imageOrigin, rect);
            continue;
        }
        copyRows(image, imageOrigin, rect, rect.height(), place);
        // The rectangle is sent as a whole image of its own size, starting at the place's offset
        // in the segment. No completion event is asked for; ringPlace() does the waiting instead.
        xcb_shm_put_image(m_connection, xcb_drawable_t(m_window), m_gc, uint16_t(rect.width()),
            uint16_t(rect.height()), 0, 0, uint16_t(rect.width()), uint16_t(rect.height()),
            int16_t(rect.left()), int16_t(rect.top()), m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
            m_segment, uint32_t(place - m_ring));
    }
    // The requests may still sit in xcb's buffer; without this the frame could show late.
    xcb_flush(m_connection);
}

// Splits the rectangle into bands of whole rows that each fit one request.
void FramePresenter::putThroughRequest(const QImage &image, QPoint imageOrigin, const QRect &rect)
{
    xcb_connection_t *c = m_connection;
    // The largest request the server takes, less the request's own header.
    const size_t maxBytes = size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int rowsPerRequest = std::max(1, int(maxBytes / (size_t(rect.width()) * 4)));
    for (int top = rect.top(); top <= rect.bottom(); top += rowsPerRequest) {
        // QRect's bottom() is the last row inside, hence the 1; the last band may be shorter.
        const int rows = std::min(rowsPerRequest, rect.bottom() + 1 - top);
        m_rows.resize(size_t(rect.width()) * size_t(rows));
        copyRows(
            image, imageOrigin, QRect(rect.left(), top, rect.width(), rows), rows, m_rows.data());
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_drawable_t(m_window), m_gc,
            uint16_t(rect.width()), uint16_t(rows), int16_t(rect.left()), int16_t(top), 0, m_depth,
            uint32_t(m_rows.size() * 4), reinterpret_cast<const uint8_t *>(m_rows.data()));
    }
}

} // namespace Platform
