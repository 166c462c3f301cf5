/*
 * Triggers the pill menu's actions on a live X server and checks that the Settings window already
 * open is reused, raised, made viewable and focused, with the pill still on top. Each row gets a
 * fresh AppDelegate from init(), opens Settings, minimises it if asked, puts a foreign window over
 * it and then fires the action. Window changes reach the server and Qt with a delay, so most
 * states are polled with a timeout instead of being read once.
 */
#include "overlay/AppDelegate.h"
#include "overlay/NotchWindow.h"
#include "overlay/PillContextMenu.h"
#include "platform/SystemLog.h"
#include "settings/SettingsRouter.h"
#include "settings/SettingsWindow.h"
#include "settings/UpdateChecker.h"
#include "support/LoopbackHttpServer.h"
#include "support/UpdateFeedFixture.h"
#include "support/X11TestClient.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// Milliseconds, the upper limit for one polled condition; a condition that holds sooner ends its
// wait sooner.
constexpr int patience = 10000;
// WM_STATE values as ICCCM defines them. A window manager writes that property, so both constants
// are used only when m_managed is set.
constexpr int iconicState = 3;
constexpr int normalState = 1;

} // namespace

// The pill's "Open Settings" and "Check for Updates…", through the application's own actions,
// on a Settings window that is covered by another application's window, minimised or both; and
// the pill above them all. Built twice: on a bare X server, and under openbox
// (QUILLHAVEN_WITH_WINDOW_MANAGER).
class tst_SettingsForward final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void menuBringsTheWindowForward_data();
    void menuBringsTheWindowForward();

private:
    // A window manager may put a client window inside a frame, and then only the frame is in the
    // root's stacking order, hence the step through topLevelOf(). A higher index is nearer the
    // top; a window that is not found gives -1 and so counts as below the rest.
    [[nodiscard]] int stackIndexOf(xcb_window_t window)
    {
        return int(m_client.stackingOrder().indexOf(m_client.topLevelOf(window)));
    }

    X11TestClient m_client;
    LoopbackHttpServer m_feed;
    std::unique_ptr<AppDelegate> m_delegate;
    // Set once in initTestCase() for the window manager build; it enables the checks on properties
    // that a bare server has nobody to maintain.
    bool m_managed = false;
};

void tst_SettingsForward::initTestCase()
{
    QVERIFY(m_client.isValid());
#ifdef QUILLHAVEN_WITH_WINDOW_MANAGER
    // The window manager may still be starting, so this build waits for it, while the bare build
    // requires at once that none runs.
    QTRY_VERIFY_WITH_TIMEOUT(m_client.windowManagerRuns(), patience);
    m_managed = true;
#else
    QVERIFY(!m_client.windowManagerRuns());
#endif
    Platform::setSystemLogSink([](const QString &) {});
    // The feed is served before init() creates the first delegate, so it is there when an update
    // check is triggered.
    QVERIFY(serveSharedUpdateFeed(m_feed));
}

void tst_SettingsForward::init()
{
    m_delegate = std::make_unique<AppDelegate>();
    m_delegate->applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowExposed(m_delegate->notchWindow()));
}

void tst_SettingsForward::cleanup()
{
    // Settings is closed while the delegate still exists. current() may turn null only after
    // events have run, so it is polled before the delegate goes; otherwise a leftover window could
    // be picked up by the next row.
    if (SettingsWindow *window = SettingsWindow::current())
        window->close();
    QTRY_VERIFY(!SettingsWindow::current());
    m_delegate.reset();
}

void tst_SettingsForward::cleanupTestCase()
{
    Platform::setSystemLogSink({});
}

void tst_SettingsForward::menuBringsTheWindowForward_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("minimised");
    for (const QString &item : { u"Open Settings"_s, u"Check for Updates\u2026"_s }) {
        QTest::addRow("%s, covered", qPrintable(item)) << item << false;
        QTest::addRow("%s, minimised and covered", qPrintable(item)) << item << true;
    }
}

void tst_SettingsForward::menuBringsTheWindowForward()
{
    QFETCH(QString, item);
    QFETCH(bool, minimised);
    // About is the starting tab so that the two items end differently: "Open Settings" must leave
    // it alone, the update item must switch to General.
    SettingsRouter::shared()->setSelectedTab(SettingsTab::About);
    SettingsWindow *window = openSettingsWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const auto settings = xcb_window_t(window->winId());

    if (minimised) {
        window->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(window->isMinimized(), patience);
        if (m_managed) {
            // As the user finds it: unmapped and hidden.
            QTRY_COMPARE_WITH_TIMEOUT(
                m_client.mapState(settings), XCB_MAP_STATE_UNMAPPED, patience);
            QTRY_COMPARE_WITH_TIMEOUT(m_client.wmState(settings), iconicState, patience);
            QVERIFY(m_client.netWmState(settings).contains(u"_NET_WM_STATE_HIDDEN"_s));
        }
    }
    // Another application's window over the screen, clicked by the user.
    const xcb_window_t cover = m_client.createWindow(QRect(0, 0, 1280, 800), 0x808080, false);
    QTRY_COMPARE_WITH_TIMEOUT(m_client.mapState(cover), XCB_MAP_STATE_VIEWABLE, patience);
    // The point lies inside the 1280 x 800 cover, near its lower left corner.
    m_client.click(QPoint(20, 780));
    // This makes the later stacking check meaningful: if Settings were not below the cover first,
    // it could pass without any raise.
    QTRY_VERIFY_WITH_TIMEOUT(stackIndexOf(cover) > stackIndexOf(settings), patience);

    PillContextMenu menu;
    QAction *action
        = item == u"Open Settings"_s ? menu.openSettingsAction() : menu.checkForUpdatesAction();
    QCOMPARE(action->text(), item);
    action->trigger();

    // The action must bring back the same object, not open a second window.
    QCOMPARE(SettingsWindow::current(), window);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isMinimized(), patience);
    QTRY_COMPARE_WITH_TIMEOUT(m_client.mapState(settings), XCB_MAP_STATE_VIEWABLE, patience);
    QTRY_VERIFY_WITH_TIMEOUT(stackIndexOf(settings) > stackIndexOf(cover), patience);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), window->windowHandle(), patience);
    if (m_managed) {
        QTRY_COMPARE_WITH_TIMEOUT(m_client.wmState(settings), normalState, patience);
        QVERIFY(!m_client.netWmState(settings).contains(u"_NET_WM_STATE_HIDDEN"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_client.activeWindow(), settings, patience);
    }
    const SettingsTab expected
        = item == u"Open Settings"_s ? SettingsTab::About : SettingsTab::General;
    QCOMPARE(SettingsRouter::shared()->selectedTab(), expected);

    // The overlay stays above the Settings window, as above any other.
    const auto pill = xcb_window_t(m_delegate->notchWindow()->winId());
    // Compares with the pill's own window id, not with a frame around it, so the overlay itself
    // has to be the topmost child of the root.
    QTRY_COMPARE_WITH_TIMEOUT(m_client.stackingOrder().constLast(), pill, patience);
    // m_client outlives the row, so the cover is removed here to keep it from lying over the next
    // row's windows.
    m_client.destroyWindow(cover);
}

QTEST_MAIN(tst_SettingsForward)
#include "tst_SettingsForward.moc"
