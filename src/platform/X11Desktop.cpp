/*
 * Reports screens and pointer position as Qt sees them and merges Qt's screen signals into
 * screensChanged. desktop() is the way in: it returns the replacement while one is set and alive,
 * otherwise a shared instance owned by the application object, which must exist by then.
 */
#include "platform/X11Desktop.h"

#include "platform/PointerMonitors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace Platform {

X11Desktop::X11Desktop(QObject *parent)
    : Desktop(parent)
{
    // A screen added later needs its own geometry connection; the loop below covers just the
    // screens present now.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watchScreen(screen);
        Q_EMIT screensChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &Desktop::screensChanged);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &Desktop::screensChanged);
    const QList<QScreen *> all = QGuiApplication::screens();
    for (QScreen *screen : all)
        watchScreen(screen);
}

X11Desktop::~X11Desktop() = default;

void X11Desktop::watchScreen(QScreen *screen)
{
    // Needs no matching disconnect: Qt drops the connection when the screen object is destroyed.
    connect(screen, &QScreen::geometryChanged, this, &Desktop::screensChanged);
}

ScreenList X11Desktop::screens() const
{
    ScreenList list;
    const QList<QScreen *> all = QGuiApplication::screens();
    // No screen on this platform reserves a top area for a camera housing.
    for (const QScreen *screen : all)
        list.push_back({ screen->geometry(), 0 });
    return list;
}

QPoint X11Desktop::pointerPosition() const
{
    return QCursor::pos();
}

Desktop::MonitorToken X11Desktop::addGlobalMouseMovedMonitor(MonitorHandler handler)
{
    auto monitor = std::make_unique<GlobalPointerMonitor>(std::move(handler));
    // A null token tells the caller that nothing is being monitored; the unusable monitor is
    // destroyed on return.
    if (!monitor->isAvailable())
        return nullptr;
    return monitor;
}

Desktop::MonitorToken X11Desktop::addLocalMouseMovedMonitor(MonitorHandler handler)
{
    return std::make_unique<LocalPointerMonitor>(std::move(handler));
}

namespace {

QPointer<Desktop> &replacementDesktop()
{
    // A QPointer turns null when its object is destroyed, so desktop() falls back to the real one
    // even if nobody cleared the replacement.
    static QPointer<Desktop> replacement;
    return replacement;
}

} // namespace

Desktop &desktop()
{
    if (Desktop *replacement = replacementDesktop())
        return *replacement;
    // Created on first use, after the application object; lives as long as it does.
    static QPointer<X11Desktop> real;
    // The application object deletes this instance as its child; the pointer then reads null, and
    // a later application object gets a fresh one.
    if (real.isNull())
        real = new X11Desktop(qGuiApp);
    return *real;
}

void setDesktop(Desktop *replacement)
{
    replacementDesktop() = replacement;
}

} // namespace Platform
