#pragma once

#include "support/FakePlayerProcess.h"
#include "support/LoopbackHttpServer.h"
#include "support/OwnedPillSources.h"
#include "support/X11TestClient.h"

#include <QPoint>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <memory>

class NotchRootView;
class NotchWindow;
class QColor;

// Where a point of the pill (its own unscaled coordinates) is on the screen now.
[[nodiscard]] QPoint pillPointOnScreen(const NotchRootView &view, QPointF pillPoint);

// Moves the pointer to `target` in a few steps of XTEST motion, as a hand moves: the pointer
// monitor hears raw motion, which a warp does not raise.
void moveHandTo(X11TestClient &hand, QPoint target);

// The pill as a user meets it on the test's X server: a loopback server for the lyrics and the
// cover, the fake player process, a plain desktop behind, the overlay window on pill sources of
// its own, and a hand on the mouse. A test takes the pieces it needs, in this order.
class PillOnScreen final
{
    Q_DISABLE_COPY_MOVE(PillOnScreen)

public:
    PillOnScreen();
    ~PillOnScreen();

    // The server's address of `path`.
    [[nodiscard]] QString address(const QString &path) const;
    // Starts the fake player playing, from two seconds in, `title` by "The Band" from "Roads",
    // 3:35 long, with the cover at `coverPath` on the server when one is given.
    [[nodiscard]] bool play(const QString &title, const QString &coverPath = {});
    // A desktop of one colour over the whole screen; true once it is exposed.
    [[nodiscard]] bool showDesktop(const QColor &colour);
    // The overlay window, reading its lyrics from the server, shown at the notch.
    NotchWindow &showWindow();

    [[nodiscard]] NotchWindow &window() const { return *m_window; }
    [[nodiscard]] NotchRootView &view() const;
    [[nodiscard]] QPoint onScreen(QPointF pillPoint) const;
    void moveTo(QPoint target) { moveHandTo(hand, target); }
    // Presses and releases the first button where the pointer is.
    void click();

    LoopbackHttpServer server;
    FakePlayerProcess player;
    X11TestClient hand;

private:
    QWidget m_desktop;
    OwnedPillSources m_sources;
    std::unique_ptr<NotchWindow> m_window;
};
