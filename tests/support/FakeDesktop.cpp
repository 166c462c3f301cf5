/*
 * Answers screen and pointer queries from the values a test set, and passes them on to the
 * forwarded desktop while nothing is set. Mouse monitors work differently: with a desktop to
 * forward to they are installed there, and without one each becomes a Monitor listed here until
 * its token is destroyed. The fire methods call the handlers on those lists, so they do nothing
 * when monitors are forwarded.
 */
#include "support/FakeDesktop.h"

struct FakeDesktop::Monitor final : QObject {
    Monitor(QList<Monitor *> &list, MonitorHandler h)
        : owner(list)
        , handler(std::move(h))
    {
        owner.append(this);
    }
    // Writes to a list inside the FakeDesktop, so the token must be destroyed before that desktop.
    ~Monitor() override { owner.removeOne(this); }
    Q_DISABLE_COPY_MOVE(Monitor)

    QList<Monitor *> &owner;
    MonitorHandler handler;
};

FakeDesktop::FakeDesktop(Platform::Desktop *forwardTo, QObject *parent)
    : Platform::Desktop(parent)
    , m_forward(forwardTo)
{
    if (m_forward != nullptr)
        connect(m_forward, &Platform::Desktop::screensChanged, this,
            &Platform::Desktop::screensChanged);
}

FakeDesktop::~FakeDesktop() = default;

void FakeDesktop::setScreens(const Platform::ScreenList &screens)
{
    m_screens = screens;
    Q_EMIT screensChanged();
}

void FakeDesktop::clearScreens()
{
    m_screens.reset();
    Q_EMIT screensChanged();
}

void FakeDesktop::setPointerPosition(QPoint position)
{
    m_pointer = position;
}

Platform::ScreenList FakeDesktop::screens() const
{
    if (m_screens || m_forward == nullptr)
        return m_screens.value_or(Platform::ScreenList {});
    return m_forward->screens();
}

QPoint FakeDesktop::pointerPosition() const
{
    // Counted before the source is chosen, so forwarded reads count too.
    ++m_pointerReads;
    if (m_pointer || m_forward == nullptr)
        return m_pointer.value_or(QPoint());
    return m_forward->pointerPosition();
}

Platform::Desktop::MonitorToken FakeDesktop::addGlobalMouseMovedMonitor(MonitorHandler handler)
{
    if (m_forward != nullptr)
        return m_forward->addGlobalMouseMovedMonitor(std::move(handler));
    return std::make_unique<Monitor>(m_global, std::move(handler));
}

Platform::Desktop::MonitorToken FakeDesktop::addLocalMouseMovedMonitor(MonitorHandler handler)
{
    if (m_forward != nullptr)
        return m_forward->addLocalMouseMovedMonitor(std::move(handler));
    return std::make_unique<Monitor>(m_local, std::move(handler));
}

void FakeDesktop::fireGlobal() const
{
    // The copy keeps the loop steady when a handler adds a monitor; the new one first runs at the
    // next fire.
    const QList<Monitor *> monitors = m_global;
    for (Monitor *monitor : monitors)
        monitor->handler();
}

void FakeDesktop::fireLocal() const
{
    const QList<Monitor *> monitors = m_local;
    for (Monitor *monitor : monitors)
        monitor->handler();
}
