/*
 * Tracks whether the pointer is in the pill's zone. start() installs two mouse-moved monitors, and
 * each move they report runs evaluate(), which works the zone out afresh from the current screens
 * and pill size. Zone and pointer are both converted to upward coordinates before they are
 * compared.
 */
#include "overlay/HoverMonitor.h"

#include "overlay/NotchGeometry.h"
#include "platform/Desktop.h"

#include <QPointer>

HoverMonitor::HoverMonitor(QObject *parent)
    : QObject(parent)
{
}

HoverMonitor::~HoverMonitor() = default;

void HoverMonitor::start()
{
    stop();
    Platform::Desktop &desktop = Platform::desktop();
    // The monitors belong to this object and die with it; the weak pointer guards the calls a
    // monitor might still make while this object is being destroyed.
    QPointer<HoverMonitor> self(this);
    m_globalMonitor = desktop.addGlobalMouseMovedMonitor([self] {
        if (self)
            self->evaluate();
    });
    m_localMonitor = desktop.addLocalMouseMovedMonitor([self] {
        if (self)
            self->evaluate();
    });
    // Brings the state up to date at once, without waiting for the pointer to move.
    evaluate();
}

// Leaves the last `isInside` value standing and signals nothing.
void HoverMonitor::stop()
{
    m_globalMonitor.reset();
    m_localMonitor.reset();
}

namespace {

std::optional<QRectF> zoneOn(const Platform::ScreenList &screens, QSizeF pillSize)
{
    const std::optional<Platform::Screen> screen = Platform::overlayScreen(screens);
    if (!screen)
        return std::nullopt;
    return NotchGeometry::hoverZone(Platform::toYUp(screen->geometry, screens), pillSize);
}

} // namespace

std::optional<QRectF> HoverMonitor::zone() const
{
    return zoneOn(Platform::desktop().screens(), m_currentSize);
}

void HoverMonitor::evaluate()
{
    Platform::Desktop &desktop = Platform::desktop();
    const Platform::ScreenList screens = desktop.screens();
    const std::optional<QRectF> zone = zoneOn(screens, m_currentSize);
    // Without a screen the previous answer stays.
    if (!zone)
        return;
    const bool inside = NotchGeometry::zoneContains(
        *zone, Platform::pointerToYUp(desktop.pointerPosition(), screens));
    if (inside == m_isInside)
        return;
    // Stored before the signal, so that handlers calling isInside() read the new value.
    m_isInside = inside;
    Q_EMIT isInsideChanged();
}
