/*
 * Opens the Settings window against a loopback feed that offers version 9.0, then checks both tabs
 * by the pixels that reach the display and by the hover state of the links. The one test walks a
 * single window through a whole visit: General with its update card, a click over to About, the
 * pointer over the links, then closing. Its steps build on each other, since the card's colour
 * needs the finished update check and the About checks need the click.
 */
#include "platform/SystemLog.h"
#include "settings/AboutSettingsView.h"
#include "settings/FlatButton.h"
#include "settings/GeneralSettingsView.h"
#include "settings/HoverHighlight.h"
#include "settings/SettingsRouter.h"
#include "settings/SettingsView.h"
#include "settings/SettingsWindow.h"
#include "settings/UpdateCardView.h"
#include "settings/UpdateChecker.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestImages.h"
#include "support/UpdateFeedFixture.h"
#include "support/X11TestClient.h"

#include <QCursor>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

using Kind = UpdateChecker::State::Kind;

namespace {

// What a person sees on the display, cut to the window.
QImage screenshotOf(QWidget *window)
{
    // Window id 0 grabs the screen itself, so the picture holds what is displayed and not a fresh
    // rendering of the widget. The test looks pixels up by window coordinates, which fits when the
    // frame adds no border and one logical pixel is one image pixel.
    QScreen *screen = window->screen();
    const QRect frame = window->frameGeometry();
    return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
}

} // namespace

// Both tabs in the real Settings window on a real X server, as the user meets them.
class tst_SettingsTabsOnScreen final : public QObject
{
    Q_OBJECT

private:
    LoopbackHttpServer m_feed;
    X11TestClient m_hand;

private Q_SLOTS:
    void initTestCase()
    {
        Platform::setSystemLogSink([](const QString &) {});
        // The offered version must be above the running one, or the card would not reach the
        // Available state awaited below.
        QVERIFY(serveSharedUpdateFeed(m_feed, "9.0", "https://example.com/q.zip"));
    }

    void cleanupTestCase() { Platform::setSystemLogSink({}); }

    void bothTabsInTheWindow()
    {
        SettingsRouter::shared()->setSelectedTab(SettingsTab::General);
        SettingsWindow *window = openSettingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->width(), 460);

        auto *general
            = qobject_cast<GeneralSettingsView *>(window->view()->page(SettingsTab::General));
        QVERIFY(general);
        QVERIFY(general->isVisible());
        // The check goes over HTTP, so the card's title is read only once the state has settled.
        QTRY_COMPARE_WITH_TIMEOUT(UpdateChecker::shared()->state().kind(), Kind::Available, 20000);
        QCOMPARE(general->updateCard()->statusTitle()->text(), u"Update Available"_s);
        QVERIFY(general->height() >= 360);
        // Gives pending paint events a turn before the screen is read.
        QTest::qWait(0);
        QImage shot = screenshotOf(window);
        QVERIFY(saveForPeople(shot, u"settings-window-general.png"_s));
        // The card's yellow tint shows on the screen, inside its rounded corners.
        const QPoint cardInside = general->updateCard()->mapTo(window, QPoint(60, 4));
        const QColor tinted = shot.pixelColor(cardInside);
        const QColor plain = shot.pixelColor(general->mapTo(window, QPoint(4, 4)));
        // Yellow raises red but should add no blue; the 2 leaves room for rounding. Over a plain
        // (30, 30, 30), a tint of (50, 45, 32) passes and (50, 45, 33) fails.
        QVERIFY2(tinted.red() > plain.red() && tinted.blue() <= plain.blue() + 2,
            qPrintable(tinted.name() + u" on "_s + plain.name()));

        QTest::mouseClick(window->view()->tabButton(SettingsTab::About), Qt::LeftButton);
        auto *about = qobject_cast<AboutSettingsView *>(window->view()->page(SettingsTab::About));
        QVERIFY(about);
        QTRY_VERIFY(about->isVisible());
        QVERIFY(!general->isVisible());
        QCOMPARE(about->size(), QSize(460, 360));
        // QRect::bottom() is top + height - 1, hence the + 1: a page 360 high placed at y = 40 has
        // bottom 399 and needs a window 400 high.
        QTRY_COMPARE(window->height(), about->geometry().bottom() + 1);
        QTest::qWait(0);
        shot = screenshotOf(window);
        QVERIFY(saveForPeople(shot, u"settings-window-about.png"_s));
        // The name is drawn in the text colour on the window.
        const QRect title = about->title()->geometry().translated(about->mapTo(window, QPoint()));
        // Walks the middle row of the label until one pixel is lighter than 180 of 255, so the
        // check rests on light text over a dark window.
        bool textDrawn = false;
        for (int x = title.left(); x <= title.right() && !textDrawn; ++x)
            textDrawn = shot.pixelColor(x, title.center().y()).lightness() > 180;
        QVERIFY(textDrawn);

        // The pointer over each link dims it and shows the pointing hand; over the dot, nothing.
        for (LinkButton *link : about->links()) {
            m_hand.movePointer(link->mapToGlobal(link->rect().center()));
            auto *highlight = link->findChild<HoverHighlight *>();
            QVERIFY(highlight);
            // Hover arrives as an event after the pointer has moved, and the opacity may follow
            // later still, so both are polled.
            QTRY_VERIFY_WITH_TIMEOUT(highlight->isHovering(), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(highlight->opacity(), 0.7, 10000);
            QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        }
        m_hand.movePointer(about->middleDot()->mapToGlobal(about->middleDot()->rect().center()));
        QTRY_VERIFY_WITH_TIMEOUT(
            !about->links().at(3)->findChild<HoverHighlight *>()->isHovering(), 10000);
        QCOMPARE(about->middleDot()->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(about->middleDot()->graphicsEffect(), nullptr);

        window->close();
        QTRY_VERIFY(!SettingsWindow::current());
    }
};

QTEST_MAIN(tst_SettingsTabsOnScreen)
#include "tst_SettingsTabsOnScreen.moc"
