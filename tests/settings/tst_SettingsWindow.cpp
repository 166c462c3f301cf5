/*
 * Drives the Settings window through the shared router and through clicks on its tabs, and checks
 * that page visibility, checked button, title and size follow the selected tab. The router
 * outlives each window, so the selection carries over from one test to the next, while cleanup()
 * closes the window in between. Tests therefore either set the tab they start from or depend on
 * the order in which they are declared. A loopback feed answers the update checks that the General
 * tab starts.
 */
#include "settings/SettingsRouter.h"
#include "settings/SettingsView.h"
#include "settings/SettingsWindow.h"
#include "settings/UpdateChecker.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestImages.h"
#include "support/UpdateFeedFixture.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Counts the show and hide events a page receives.
class VisibilityCounter final : public QObject
{
public:
    int shows = 0;
    int hides = 0;

protected:
    // Passes the event on to the base class, whose filter returns false, so the watched page still
    // handles each event that is counted.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        else if (event->type() == QEvent::Hide)
            ++hides;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class tst_SettingsWindow final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The General tab checks for updates when shown: never against the real feed.
        QVERIFY(serveSharedUpdateFeed(m_feed));
    }

    // Runs after each test, also after one that failed halfway, so a window left open does not
    // leak into the next. The wait lets events run until current() is null; without it the next
    // openSettingsWindow() could meet the closing window.
    void cleanup()
    {
        if (SettingsWindow *window = SettingsWindow::current())
            window->close();
        QTRY_VERIFY(!SettingsWindow::current());
    }

    // Has to run before the tests that select About, because it expects General without setting
    // it, and the shared router keeps whatever was chosen last.
    void firstOpeningShowsGeneral()
    {
        QCOMPARE(SettingsRouter::shared(), SettingsRouter::shared());
        SettingsWindow *window = openSettingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(SettingsRouter::shared()->selectedTab(), SettingsTab::General);
        expectShown(window, SettingsTab::General);

        SettingsView *view = window->view();
        QCOMPARE(view->tabButton(SettingsTab::General)->text(), u"General"_s);
        QCOMPARE(view->tabButton(SettingsTab::About)->text(), u"About"_s);
        QVERIFY(!view->tabButton(SettingsTab::General)->icon().isNull());
        QVERIFY(!view->tabButton(SettingsTab::About)->icon().isNull());
        // Tab order: General first.
        QVERIFY(
            view->tabButton(SettingsTab::General)->x() < view->tabButton(SettingsTab::About)->x());
    }

    void openingAgainBringsTheSameWindowForward()
    {
        SettingsWindow *window = openSettingsWindow();
        // The second call must return the same pointer, and the count below shows that no further
        // window became visible beside it.
        QCOMPARE(openSettingsWindow(), window);
        QCOMPARE(topLevelSettingsWindows(), 1);
    }

    void choiceOutlivesTheWindow()
    {
        SettingsWindow *window = openSettingsWindow();
        // Counts writes to the router. The first click is expected to give exactly one signal,
        // which needs General to be selected on entry, as the tests above leave it.
        QSignalSpy written(SettingsRouter::shared(), &SettingsRouter::selectedTabChanged);
        QTest::mouseClick(window->view()->tabButton(SettingsTab::About), Qt::LeftButton);
        QCOMPARE(written.size(), 1);
        QCOMPARE(SettingsRouter::shared()->selectedTab(), SettingsTab::About);
        expectShown(window, SettingsTab::About);

        // Picking the tab that is shown writes nothing and keeps it checked.
        QTest::mouseClick(window->view()->tabButton(SettingsTab::About), Qt::LeftButton);
        QCOMPARE(written.size(), 1);
        expectShown(window, SettingsTab::About);

        window->close();
        QTRY_VERIFY(!SettingsWindow::current());
        // The window is gone by now, so the choice can only come from the router; the window
        // opened next must start from it.
        QCOMPARE(SettingsRouter::shared()->selectedTab(), SettingsTab::About);

        window = openSettingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        expectShown(window, SettingsTab::About);
    }

    void routerSwitchesTheOpenWindow()
    {
        SettingsRouter::shared()->setSelectedTab(SettingsTab::About);
        SettingsWindow *window = openSettingsWindow();
        expectShown(window, SettingsTab::About);
        SettingsRouter::shared()->setSelectedTab(SettingsTab::General);
        expectShown(window, SettingsTab::General);

        // Writing the shown tab again changes nothing visible.
        VisibilityCounter counter;
        QWidget *general = window->view()->page(SettingsTab::General);
        general->installEventFilter(&counter);
        window->view()->page(SettingsTab::About)->installEventFilter(&counter);
        SettingsRouter::shared()->setSelectedTab(SettingsTab::General);
        QCOMPARE(counter.shows, 0);
        QCOMPARE(counter.hides, 0);
        expectShown(window, SettingsTab::General);
        general->removeEventFilter(&counter);
        window->view()->page(SettingsTab::About)->removeEventFilter(&counter);
    }

    void sizeFollowsTheSelectedTab()
    {
        SettingsRouter::shared()->setSelectedTab(SettingsTab::General);
        SettingsWindow *window = openSettingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // A taller General tab than the About tab.
        window->view()->page(SettingsTab::General)->setMinimumHeight(520);
        QTRY_COMPARE(window->width(), 460);
        QTRY_VERIFY(window->height() >= 520);
        // Measured, not assumed to be 520, since the window also holds the tab buttons; the last
        // step must return to exactly this value.
        const int generalHeight = window->height();
        saveImage(window, u"settings-general"_s);

        SettingsRouter::shared()->setSelectedTab(SettingsTab::About);
        QTRY_VERIFY(window->height() < generalHeight);
        QCOMPARE(window->width(), 460);
        // Being smaller than before is not enough: the window must have shrunk all the way to the
        // size its layout asks for.
        QCOMPARE(window->height(), window->sizeHint().height());
        saveImage(window, u"settings-about"_s);

        SettingsRouter::shared()->setSelectedTab(SettingsTab::General);
        QTRY_COMPARE(window->height(), generalHeight);
    }

    void closingDoesNotQuit()
    {
        // Runs the application's own loop, which would end if the window's closing quit it.
        QVERIFY(QApplication::quitOnLastWindowClosed());
        bool survived = false;
        // The work is queued because exec() must already be running when the window closes. If a
        // check in this lambda fails, it returns early, the inner timer is not started and the 30
        // second timer below ends the loop.
        QTimer::singleShot(
            0, qApp,
            [&survived] {
                SettingsWindow *window = openSettingsWindow();
                QVERIFY(QTest::qWaitForWindowExposed(window));
                window->close();
                // A quit would be handled before this timer is due.
                QTimer::singleShot(
                    100, qApp,
                    [&survived] {
                        survived = true;
                        QCoreApplication::exit(0);
                    });
            });
        // Ends a loop that would otherwise hang; the code 1 makes the comparison below fail.
        QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(1); });
        // A quit caused by the closing window would also return 0, so the exit code alone does not
        // tell the two apart. Only the inner timer sets survived, 100 ms after the close.
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(survived);
        QTRY_VERIFY(!SettingsWindow::current());
    }

private:
    LoopbackHttpServer m_feed;

    // Checks both sides of the choice: the given tab is shown and checked, the other is neither. A
    // failing check returns from this helper only; the test is marked as failed but its caller
    // goes on.
    static void expectShown(SettingsWindow *window, SettingsTab tab)
    {
        const SettingsTab other
            = tab == SettingsTab::General ? SettingsTab::About : SettingsTab::General;
        QVERIFY(window->view()->page(tab)->isVisible());
        QVERIFY(!window->view()->page(other)->isVisible());
        QVERIFY(window->view()->tabButton(tab)->isChecked());
        QVERIFY(!window->view()->tabButton(other)->isChecked());
        QCOMPARE(window->windowTitle(), SettingsView::title(tab));
    }

    // Hidden Settings windows are left out, so one that is closed but not yet destroyed does not
    // count.
    static int topLevelSettingsWindows()
    {
        int count = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            count += qobject_cast<SettingsWindow *>(w) && w->isVisible() ? 1 : 0;
        return count;
    }

    // Renders the widget itself, without reading the screen, so windows lying on top do not
    // matter.
    static void saveImage(QWidget *window, const QString &name)
    {
        saveForPeople(window->grab().toImage(), name + u".png"_s);
    }
};

QTEST_MAIN(tst_SettingsWindow)
#include "tst_SettingsWindow.moc"
