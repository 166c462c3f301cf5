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
    platform::Desktop &desktop = platform::desktop();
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
    evaluate();
}

void HoverMonitor::stop()
{
    m_globalMonitor.reset();
    m_localMonitor.reset();
}

namespace {

std::optional<QRectF> zoneOn(const platform::ScreenList &screens, QSizeF pillSize)
{
    const std::optional<platform::Screen> screen = platform::overlayScreen(screens);
    if (!screen)
        return std::nullopt;
    return notchgeometry::hoverZone(platform::toYUp(screen->geometry, screens), pillSize);
}

} // namespace

std::optional<QRectF> HoverMonitor::zone() const
{
    return zoneOn(platform::desktop().screens(), m_currentSize);
}

void HoverMonitor::evaluate()
{
    platform::Desktop &desktop = platform::desktop();
    const platform::ScreenList screens = desktop.screens();
    const std::optional<QRectF> zone = zoneOn(screens, m_currentSize);
    if (!zone)
        return;
    const bool inside = notchgeometry::zoneContains(
        *zone, platform::pointerToYUp(desktop.pointerPosition(), screens));
    if (inside == m_isInside)
        return;
    m_isInside = inside;
    Q_EMIT isInsideChanged();
}
