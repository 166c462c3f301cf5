#pragma once

#include <QImage>
#include <QRegion>

#include <cstddef>
#include <cstdint>
#include <vector>

class QWindow;
struct xcb_connection_t;

namespace Platform {

// Puts a frame's pixels straight into a top-level window on Qt's own X connection. Qt's backing
// store waits for the server to finish reading each frame before it paints the same place
// again, a round trip per frame. This writes each frame to a new place of a ring of memory shared
// with the server (or, where the server shares none, into the request itself) and waits only
// when the ring comes round, for what the server may still read there.
class FramePresenter
{
public:
    FramePresenter() = default;
    ~FramePresenter();
    FramePresenter(const FramePresenter &) = delete;
    FramePresenter &operator=(const FramePresenter &) = delete;

    // Whether `window` takes premultiplied ARGB32 device pixels as they are: a native X11 window
    // of depth 32 (or 24) at 32 bits a pixel in this machine's byte order, shown.
    [[nodiscard]] bool canPresent(const QWindow &window);
    // Sends `deviceRegion` (device pixels of the window) from `image`, whose first pixel lies at
    // `imageOrigin` in the window's device pixels.
    void present(const QWindow &window, const QImage &image, QPoint imageOrigin,
        const QRegion &deviceRegion);

private:
    void adopt(std::uintptr_t window);
    void release();
    void attachRing();
    void detachRing();
    // Where the ring takes `bytes` now; none when it cannot.
    [[nodiscard]] std::uint8_t *ringPlace(std::size_t bytes);
    void putThroughRequest(const QImage &image, QPoint imageOrigin, const QRect &rect);

    xcb_connection_t *m_connection = nullptr;
    std::uintptr_t m_window = 0;
    bool m_usable = false;
    std::uint8_t m_depth = 0;
    std::uint32_t m_gc = 0;
    std::vector<std::uint32_t> m_rows;
    xcb_connection_t *m_ringConnection = nullptr;
    std::uint32_t m_segment = 0;
    std::uint8_t *m_ring = nullptr;
    std::size_t m_ringUsed = 0;
};

} // namespace Platform
