#include "platform/Screens.h"

namespace Platform {

namespace {

// The primary screen's bottom edge in Qt's coordinates: y = 0 in the upward convention.
qreal primaryBottom(const ScreenList &screens)
{
    if (screens.isEmpty())
        return 0;
    const QRect &primary = screens.front().geometry;
    return primary.y() + primary.height();
}

} // namespace

std::optional<Screen> overlayScreen(const ScreenList &screens)
{
    for (const Screen &screen : screens)
        if (screen.topInset > 0)
            return screen;
    if (screens.isEmpty())
        return std::nullopt;
    return screens.front();
}

QRectF toYUp(const QRectF &rect, const ScreenList &screens)
{
    return { rect.x(), primaryBottom(screens) - rect.bottom(), rect.width(), rect.height() };
}

QRectF fromYUp(const QRectF &rect, const ScreenList &screens)
{
    // The flip is its own inverse.
    return toYUp(rect, screens);
}

QPointF pointerToYUp(QPoint position, const ScreenList &screens)
{
    return { position.x() + 0.5, primaryBottom(screens) - position.y() - 0.5 };
}

} // namespace Platform
