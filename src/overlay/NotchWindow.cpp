/*
 * Keeps a frameless window over the chosen screen's top centre and tells the X server which part
 * takes the pointer and, without a compositor, which part exists at all. Signals from the root
 * view, the compositor watch and the window's own geometry changes all lead to applyShapes(),
 * which recomputes both regions from current state and sends just what differs from the last send.
 * A second path keeps the stacking order: the stacking watch asks for a raise, and raiseToTop()
 * lifts the window, then this application's popups over it.
 */
#include "overlay/NotchWindow.h"

#include "overlay/HoverMonitor.h"
#include "overlay/NotchGeometry.h"
#include "overlay/NotchRootView.h"
#include "platform/Desktop.h"
#include "platform/X11Window.h"

#include <QGuiApplication>
#include <QPolygonF>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;

FirstMouseHostingView::FirstMouseHostingView(QWidget *rootView, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout reparents the root view to this widget, which is how ownership passes.
    layout->addWidget(rootView);
}

FirstMouseHostingView::~FirstMouseHostingView() = default;

// The root view is declared before the hosting view, so it is already built when the hosting
// view's initializer takes it.
NotchWindow::NotchWindow(PillSources sources)
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
            | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
    , m_rootView(new NotchRootView(sources))
    , m_hostingView(new FirstMouseHostingView(m_rootView, this))
    , m_stacking([](unsigned window) { return isPopupWindow(window); })
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setWindowTitle(u"Quillhaven"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_hostingView);

    connect(m_rootView, &NotchRootView::ignoresMouseEventsRequested, this,
        &NotchWindow::setIgnoresMouseEvents);
    connect(m_rootView, &NotchRootView::silhouetteChanged, this, &NotchWindow::applyShapes);
    // The silhouette follows the root view's size, which the layout settles late.
    m_rootView->installEventFilter(this);
    connect(&m_compositor, &Platform::CompositorWatch::isActiveChanged, this,
        &NotchWindow::applyShapes);

    connect(&m_stacking, &Platform::StackingWatch::raiseRequested, this, &NotchWindow::raiseToTop);

    // The native window exists from here on, so that it is click-through before it is mapped.
    m_stacking.setWatchedWindow(unsigned(winId()));
    // winId() has created the platform window, so this call gets past the handle check in
    // applyShapes(). Mouse events start out ignored, so the input region is limited at once.
    applyShapes();
}

NotchWindow::~NotchWindow() = default;

void NotchWindow::showAtNotch()
{
    // Placed before it is shown, so it doesn't appear elsewhere first; raised last because
    // raiseToTop() does nothing while the window is hidden.
    repositionToNotch();
    QWidget::show();
    raiseToTop();
}

void NotchWindow::repositionToNotch()
{
    const Platform::ScreenList screens = Platform::desktop().screens();
    const std::optional<Platform::Screen> screen = Platform::overlayScreen(screens);
    if (!screen)
        return;
    // NotchGeometry works with y growing upwards, Qt with y growing downwards, so the frame is
    // converted there and back.
    const QRectF frame = Platform::fromYUp(
        NotchGeometry::windowFrame(Platform::toYUp(screen->geometry, screens)), screens);
    setGeometry(
        qRound(frame.x()), qRound(frame.y()), qRound(frame.width()), qRound(frame.height()));
    // The zone is global but the input region is relative to the window, so a move alone can
    // change it.
    applyShapes();
    update();
}

void NotchWindow::setIgnoresMouseEvents(bool ignores)
{
    m_ignoresMouseEvents = ignores;
    applyShapes();
}

bool NotchWindow::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WinIdChange) {
        // A new native window has none of the shapes sent to the old one. Clearing the records
        // makes `known` false, so applyShapes() sends both again even if the regions are equal.
        m_sentInput = {};
        m_sentBounding = {};
        m_stacking.setWatchedWindow(unsigned(internalWinId()));
        applyShapes();
    }
    return handled;
}

bool NotchWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_rootView && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        applyShapes();
    return QWidget::eventFilter(watched, event);
}

namespace {

// True when `next` differs from what was sent last (at that scale), which it then becomes.
bool changes(auto &sent, std::optional<QRegion> next, qreal scale)
{
    // The scale counts too: an equal region at scale 2 after scale 1 is sent again.
    if (sent.known && sent.region == next && sent.scale == scale)
        return false;
    sent.known = true;
    sent.region = std::move(next);
    sent.scale = scale;
    return true;
}

} // namespace

void NotchWindow::applyShapes()
{
    QWindow *window = windowHandle();
    if (window == nullptr || window->handle() == nullptr)
        return;

    // No value means the whole window takes input, while an empty region means none of it does.
    // Without a zone from the monitor, the region stays empty and every click passes through.
    std::optional<QRegion> input;
    if (m_ignoresMouseEvents) {
        QRegion zone;
        const Platform::ScreenList screens = Platform::desktop().screens();
        if (const std::optional<QRectF> global = m_rootView->hoverMonitor().zone()) {
            const QRectF frame = Platform::toYUp(QRectF(geometry()), screens);
            // Rounds outwards so that no edge of the zone is lost: a span from 10.4 to 20.2
            // becomes 10 to 21.
            zone = QRegion(NotchGeometry::inWindow(*global, frame).toAlignedRect()) & rect();
        }
        input = zone;
    }
    if (changes(m_sentInput, input, window->devicePixelRatio())) {
        if (input)
            Platform::setInputShape(*window, *input);
        else
            Platform::resetInputShape(*window);
    }

    std::optional<QRegion> bounding;
    if (!m_compositor.isActive()) {
        // Without a compositor nothing is translucent: the window is cut to what it draws.
        // A pill wider than the window is cut to the window, which also keeps every rectangle
        // within the 16 bits X has for it.
        const QPoint offset = m_rootView->mapTo(this, QPoint(0, 0));
        const QPolygon outline
            = m_rootView->silhouette().translated(offset).toFillPolygon().toPolygon();
        bounding = QRegion(outline, Qt::WindingFill) & rect();
    }
    if (changes(m_sentBounding, bounding, window->devicePixelRatio())) {
        if (bounding)
            Platform::setBoundingShape(*window, *bounding);
        else
            Platform::resetBoundingShape(*window);
    }
}

void NotchWindow::raiseToTop()
{
    if (!isVisible())
        return;
    Platform::raiseWindow(*windowHandle());
    // The application's open menu or tool tip stays above the pill.
    const QWindowList windows = QGuiApplication::allWindows();
    // Raised after the pill, since the last window raised ends on top.
    for (QWindow *w : windows)
        if (w->isVisible() && w->handle() != nullptr && isPopupWindow(unsigned(w->winId())))
            Platform::raiseWindow(*w);
}

bool NotchWindow::isPopupWindow(unsigned window)
{
    const QWindowList windows = QGuiApplication::allWindows();
    // The handle is checked first because winId() would create a native window for one that has
    // none. An id that belongs to another application matches nothing and gives false.
    for (const QWindow *w : windows)
        if (w->handle() != nullptr && unsigned(w->winId()) == window)
            return w->type() == Qt::Popup || w->type() == Qt::ToolTip;
    return false;
}
