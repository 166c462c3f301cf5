#include "platform/PointerMonitors.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

namespace Platform {

GlobalPointerMonitor::GlobalPointerMonitor(Desktop::MonitorHandler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
    m_poll.setInterval(pollInterval);
    connect(&m_poll, &QTimer::timeout, this, &GlobalPointerMonitor::poll);
    connect(&m_raw, &RawPointerMotion::moved, this, &GlobalPointerMonitor::wake);
    // Armed before the first read: that read's round trip puts the selection in place, so
    // that any move after it raises an event.
    m_raw.arm();
    if (const auto sample = m_raw.queryPointer())
        m_last = sample->position;
}

GlobalPointerMonitor::~GlobalPointerMonitor() = default;

void GlobalPointerMonitor::wake()
{
    m_raw.disarm();
    m_stillPolls = 0;
    m_poll.start();
    // The raw event already means a move: answer it now rather than a poll later, even when the
    // pointer is back where it was last seen, as after a warp away that woke nothing.
    check(true);
}

void GlobalPointerMonitor::poll()
{
    check(false);
}

void GlobalPointerMonitor::check(bool woken)
{
    const auto sample = m_raw.queryPointer();
    if (!sample) {
        rest();
        return;
    }
    const bool moved = sample->position != m_last;
    m_last = sample->position;
    if (moved)
        m_stillPolls = 0;
    else if (++m_stillPolls >= restingPolls) {
        rest();
        return;
    }
    // Moves with a button held (drags) are not plain moves.
    if ((moved || woken) && !sample->buttonsDown && m_handler)
        m_handler();
}

void GlobalPointerMonitor::rest()
{
    m_poll.stop();
    m_raw.arm();
    // A move between the last poll and the arming raised no event: look once more.
    const auto sample = m_raw.queryPointer();
    if (!m_raw.isArmed() || !sample)
        return; // a raw event that arrived meanwhile has woken the poll again
    if (sample->position != m_last)
        wake();
}

LocalPointerMonitor::LocalPointerMonitor(Desktop::MonitorHandler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
    QCoreApplication::instance()->installEventFilter(this);
}

LocalPointerMonitor::~LocalPointerMonitor() = default;

bool LocalPointerMonitor::eventFilter(QObject *watched, QEvent *event)
{
    // Only the events Qt delivers to a window, not their copies sent on to each widget.
    switch (event->type()) {
    case QEvent::MouseMove:
        if (watched->isWindowType() && static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton
            && m_handler)
            m_handler();
        break;
    case QEvent::Enter:
    case QEvent::Leave:
        // A warp moves the pointer in or out without any raw motion.
        if (watched->isWindowType() && m_handler)
            m_handler();
        break;
    default: break;
    }
    return false;
}

} // namespace Platform
