/*
 * Turns points of the pill into screen positions, moves the pointer there, and starts the player,
 * desktop and window around it. The server must be listening before play() with a cover or
 * showWindow() takes its address. showWindow() must come before view(), window() and onScreen(),
 * which dereference the window it makes.
 */
#include "support/PillOnScreen.h"

#include "overlay/NotchRootView.h"
#include "overlay/NotchWindow.h"
#include "support/OnScreen.h"

#include <QColor>
#include <QTest>
#include <QTransform>

using namespace Qt::StringLiterals;

QPoint pillPointOnScreen(const NotchRootView &view, QPointF pillPoint)
{
    // The layout is read at call time, so the result goes stale once the pill changes.
    const QTransform toView = pillToView(view.width(), view.pillFrame().layout);
    return view.mapToGlobal(toView.map(pillPoint)).toPoint();
}

void moveHandTo(X11TestClient &hand, QPoint target)
{
    const QPoint from = hand.pointerPosition();
    // The fourth step lands exactly on the target: from (0,0) to (100,40) it visits (25,10),
    // (50,20), (75,30) and (100,40).
    for (int step = 1; step <= 4; ++step)
        hand.movePointer(from + (target - from) * step / 4);
    hand.sync();
}

PillOnScreen::PillOnScreen() = default;

PillOnScreen::~PillOnScreen() = default;

QString PillOnScreen::address(const QString &path) const
{
    return server.baseUrl().toString() + path;
}

bool PillOnScreen::play(const QString &title, const QString &coverPath)
{
    QString track = u"track\ttitle="_s + title + u"\tartist=The Band\talbum=Roads\tlength=215000"_s;
    if (!coverPath.isEmpty())
        track += u"\tart="_s + address(coverPath);
    // Stops at the first command not answered "ok"; the seek comes before play.
    return player.start() && player.command(track) == "ok" && player.command(u"seek 2"_s) == "ok"
        && player.command(u"play"_s) == "ok";
}

bool PillOnScreen::showDesktop(const QColor &colour)
{
    ::showDesktop(m_desktop, colour);
    return QTest::qWaitForWindowExposed(&m_desktop);
}

NotchWindow &PillOnScreen::showWindow()
{
    m_sources.lyrics.api().setBaseAddress(server.baseUrl());
    m_window = std::make_unique<NotchWindow>(m_sources.sources());
    m_window->showAtNotch();
    return *m_window;
}

NotchRootView &PillOnScreen::view() const
{
    return m_window->rootView();
}

QPoint PillOnScreen::onScreen(QPointF pillPoint) const
{
    return pillPointOnScreen(view(), pillPoint);
}

void PillOnScreen::click()
{
    hand.pressButton();
    hand.releaseButton();
}
