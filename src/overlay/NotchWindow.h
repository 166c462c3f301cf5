#pragma once

#include "overlay/PillSources.h"
#include "platform/CompositorWatch.h"
#include "platform/StackingWatch.h"

#include <QRegion>
#include <QWidget>

#include <optional>

class NotchRootView;
class QDataStream;

// The overlay window's content: hosts the root view over the whole window. The window never
// takes focus, so the X server hands the first click on it straight to the views.
class FirstMouseHostingView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirstMouseHostingView)

public:
    // Takes ownership of the root view.
    explicit FirstMouseHostingView(QWidget *rootView, QWidget *parent = nullptr);
    // Never built from saved widget data.
    explicit FirstMouseHostingView(QDataStream &archive) = delete;
    ~FirstMouseHostingView() override;
};

// The one overlay window over the top centre of the chosen screen: frameless, translucent,
// above every other window (full-screen ones too) and on every workspace, out of task bars and
// window switching, never focused, and click-through outside the pill's zone.
class NotchWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotchWindow)

public:
    // The root view observes `sources`, which outlive the window.
    explicit NotchWindow(PillSources sources);
    ~NotchWindow() override;

    // Places the window and brings it to the front without activating anything.
    void showAtNotch();
    // Places the window over the chosen screen's top centre; without a screen it stays put.
    void repositionToNotch();

    [[nodiscard]] NotchRootView &rootView() const { return *m_rootView; }
    [[nodiscard]] const Platform::StackingWatch &stackingWatch() const { return m_stacking; }

    // While true the window takes pointer input only in the pointer monitor's zone (so that it
    // still hears the pointer arrive); while false, everywhere.
    [[nodiscard]] bool ignoresMouseEvents() const { return m_ignoresMouseEvents; }
    void setIgnoresMouseEvents(bool ignores);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyShapes();
    // To the top of the stack, under this application's open popups only.
    void raiseToTop();
    // This application's menus and tool tips: the only windows left above the pill.
    [[nodiscard]] static bool isPopupWindow(unsigned window);

    NotchRootView *m_rootView;
    FirstMouseHostingView *m_hostingView;
    Platform::CompositorWatch m_compositor;
    Platform::StackingWatch m_stacking;
    bool m_ignoresMouseEvents = true;
    // What the X server last got, so that an animation frame that moves no pixel of the outline
    // sends nothing. No region stands for "reset"; unknown after the native window changes.
    struct SentShape {
        bool known = false;
        std::optional<QRegion> region;
        qreal scale = 1;
    };
    SentShape m_sentInput;
    SentShape m_sentBounding;
};
