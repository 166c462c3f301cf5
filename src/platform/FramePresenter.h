#pragma once

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <vector>

class QWindow;
struct xcb_connection_t;

namespace Platform {

// Puts a frame's pixels straight into a top-level window on Qt's own X connection. Qt's backing
// store waits for the server to finish reading each frame before it paints the same place
// again, a round trip per frame; this sends the pixels in the request and waits for nothing.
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

    xcb_connection_t *m_connection = nullptr;
    std::uintptr_t m_window = 0;
    bool m_usable = false;
    std::uint8_t m_depth = 0;
    std::uint32_t m_gc = 0;
    std::vector<std::uint32_t> m_rows;
};

} // namespace Platform
