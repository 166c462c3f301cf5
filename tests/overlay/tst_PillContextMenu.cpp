/*
 * Checks the pill's context menu: which items it has, which steps each one calls and in what
 * order, and what those steps do to the settings window and the update check. The menu takes its
 * steps as a set of callbacks, so a test can pass ones that only note the call, the application's
 * own, or a mixture. The selected tab lives in the shared SettingsRouter and outlasts any window,
 * so it is reset before each test and the window is closed after it.
 */
#include "overlay/PillContextMenu.h"
#include "settings/SettingsRouter.h"
#include "settings/SettingsView.h"
#include "settings/SettingsWindow.h"
#include "settings/UpdateChecker.h"
#include "support/LoopbackHttpServer.h"
#include "support/UpdateFeedFixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

class tst_PillContextMenu final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The General tab checks for updates when shown: never against the real feed.
        QVERIFY(serveSharedUpdateFeed(m_feed));
    }

    // The router is shared by the whole process, so a tab chosen in one test would otherwise carry
    // over into the next.
    void init()
    {
        m_calls.clear();
        SettingsRouter::shared()->setSelectedTab(SettingsTab::General);
    }

    void cleanup()
    {
        if (SettingsWindow *window = SettingsWindow::current())
            window->close();
        // The window may go only once events have been handled, so this keeps the event loop
        // running until current() is null. The next test can then tell a new window from an old
        // one.
        QTRY_VERIFY(!SettingsWindow::current());
    }

    void threePlainItems()
    {
        PillContextMenu menu(recordingActions());
        const QList<QAction *> items = menu.actions();
        // The count is checked before the items are indexed. Their order matters further down too,
        // where items are picked by position.
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0], menu.openSettingsAction());
        QCOMPARE(items[1], menu.checkForUpdatesAction());
        QCOMPARE(items[2], menu.quitAction());
        QCOMPARE(items[0]->text(), u"Open Settings"_s);
        QCOMPARE(items[1]->text(), u"Check for Updates\u2026"_s);
        QCOMPARE(items[2]->text(), u"Quit Quillhaven"_s);
        for (QAction *item : items) {
            QVERIFY(!item->isSeparator());
            QVERIFY(item->isEnabled());
            QVERIFY(item->shortcut().isEmpty());
            QVERIFY(item->icon().isNull());
            QVERIFY(!item->isCheckable());
        }
    }

    void itemsCallTheirStepsInOrder_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("calls");
        // Each call notes the tab selected at that moment.
        QTest::newRow("open settings") << 0 << QStringList { u"forward:About"_s, u"open:About"_s };
        // The tab noted turns from About to General between the first two calls, which pins the
        // write to after bringing the application forward and before opening the window.
        QTest::newRow("check for updates")
            << 1 << QStringList { u"forward:About"_s, u"open:General"_s, u"check:General"_s };
        QTest::newRow("quit") << 2 << QStringList { u"quit:About"_s };
    }

    void itemsCallTheirStepsInOrder()
    {
        QFETCH(int, item);
        QFETCH(QStringList, calls);
        SettingsRouter::shared()->setSelectedTab(SettingsTab::About);
        // Created after the tab is set to About, so that write is not counted. Starting from About
        // also makes the switch to General a real change that emits the signal.
        QSignalSpy written(SettingsRouter::shared(), &SettingsRouter::selectedTabChanged);
        PillContextMenu menu(recordingActions());
        menu.actions().at(item)->trigger();
        QCOMPARE(m_calls, calls);
        // Only "Check for Updates…" writes the tab.
        QCOMPARE(written.size(), item == 1 ? 1 : 0);
    }

    void openSettingsKeepsTheLastTab()
    {
        PillContextMenu menu(withRealWindow());
        menu.openSettingsAction()->trigger();
        SettingsWindow *window = SettingsWindow::current();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->view()->page(SettingsTab::General)->isVisible());

        QTest::mouseClick(window->view()->tabButton(SettingsTab::About), Qt::LeftButton);
        window->close();
        QTRY_VERIFY(!SettingsWindow::current());

        // The first window is gone by now, so the tab can only have come from the router. The
        // pointer has to be fetched again.
        menu.openSettingsAction()->trigger();
        window = SettingsWindow::current();
        QVERIFY(window);
        QVERIFY(window->view()->page(SettingsTab::About)->isVisible());
        QCOMPARE(m_calls, QStringList());
    }

    void checkForUpdatesSwitchesTheOpenWindowToGeneral()
    {
        SettingsRouter::shared()->setSelectedTab(SettingsTab::About);
        SettingsWindow *window = openSettingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        PillContextMenu menu(withRealWindow());
        menu.checkForUpdatesAction()->trigger();
        // The same pointer as before: the item reuses the open window and does not put a second
        // one beside it.
        QCOMPARE(SettingsWindow::current(), window);
        QVERIFY(window->view()->page(SettingsTab::General)->isVisible());
        QVERIFY(!window->view()->page(SettingsTab::About)->isVisible());
        QCOMPARE(m_calls, QStringList { u"check:General"_s });
    }

    void checkForUpdatesOpensAClosedWindowOnGeneral()
    {
        using Kind = UpdateChecker::State::Kind;
        SettingsRouter::shared()->setSelectedTab(SettingsTab::About);
        PillContextMenu menu(PillContextMenu::applicationActions());
        // Other tests that show the General tab may have caused requests of their own, and the
        // count below must cover this test alone.
        m_feed.clearRequests();
        QList<Kind> kinds;
        // Connected before the trigger so that the first Checking states are not missed. The
        // lambda writes to a local list, which is why the connection is cut at the end.
        QMetaObject::Connection noting
            = connect(UpdateChecker::shared(), &UpdateChecker::stateChanged, this,
                [&kinds] { kinds << UpdateChecker::shared()->state().kind(); });
        menu.checkForUpdatesAction()->trigger();

        SettingsWindow *window = SettingsWindow::current();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->view()->page(SettingsTab::General)->isVisible());
        // Two checks at once: the General tab's on showing, and the item's own.
        QCOMPARE(kinds, (QList<Kind> { Kind::Checking, Kind::Checking }));
        // Four states in all: two Checking, then one result for each check. The second pair
        // arrives only when the local feed has answered, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(kinds.size(), 4, 10000);
        QCOMPARE(kinds.mid(2), (QList<Kind> { Kind::UpToDate, Kind::UpToDate }));
        QCOMPARE(m_feed.requests().size(), 2);
        disconnect(noting);
    }

    void quitEndsTheApplication()
    {
        PillContextMenu menu;
        QTimer::singleShot(0, menu.quitAction(), &QAction::trigger);
        // A fallback: if the item fails to quit, the loop ends after 20 seconds with code 3 and
        // the comparison with 0 fails, instead of the test hanging.
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(3); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }

private:
    // The tab is read when a step is called, not when it is made, which lets the notes show the
    // order of steps and tab change. Any tab other than General is noted as About.
    PillContextMenu::Actions recordingActions()
    {
        auto note = [this](const QString &what) {
            // The text is captured by value, because the parameter refers to a temporary that is
            // gone by the time the menu calls the step.
            return [this, what] {
                const bool general
                    = SettingsRouter::shared()->selectedTab() == SettingsTab::General;
                m_calls << what + (general ? u":General"_s : u":About"_s);
            };
        };
        return { note(u"forward"_s), note(u"open"_s), note(u"check"_s), note(u"quit"_s) };
    }

    // The real window; the check and quit only noted.
    PillContextMenu::Actions withRealWindow()
    {
        // Starts from the noting steps and replaces just the two that concern the window, so an
        // item that wrongly checks or quits still leaves a trace in m_calls.
        PillContextMenu::Actions actions = recordingActions();
        const PillContextMenu::Actions real = PillContextMenu::applicationActions();
        actions.bringForward = real.bringForward;
        actions.openSettings = real.openSettings;
        return actions;
    }

    LoopbackHttpServer m_feed;
    QStringList m_calls;
};

// Real windows, mouse clicks and timers need an application object and its event loop, which this
// macro sets up.
QTEST_MAIN(tst_PillContextMenu)
#include "tst_PillContextMenu.moc"
