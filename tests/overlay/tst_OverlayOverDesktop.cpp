// The overlay started as the application starts it, over another client's window: around the
// pill the screen shows that window, with and without a compositing manager.
#include "overlay/AppDelegate.h"
#include "overlay/NotchRootView.h"
#include "overlay/NotchWindow.h"
#include "settings/AppIcon.h"
#include "support/TestImages.h"
#include "support/X11TestClient.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int patience = 20000;
constexpr quint32 desktopRgb = 0x3a6ea5;
const QRect screenTop(0, 0, 1280, 560);

} // namespace

class tst_OverlayOverDesktop final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheWindowBelowAroundThePill();

private:
    // Whether the pill's body shows at the top centre and the desktop window at every one of
    // those screen points (the overlay window covers 320,0 640 x 540).
    bool desktopShowsAt(const QList<QPoint> &points, const QString &name);

    X11TestClient m_client;
};

bool tst_OverlayOverDesktop::desktopShowsAt(const QList<QPoint> &points, const QString &name)
{
    // A plain GetImage of the root: what the server has on the screen.
    const QImage image = m_client.grab(screenTop);
    // The pill's black body, so that an overlay that shows nothing at all cannot pass.
    bool shows = qGray(image.pixel(640, 12)) < 40;
    for (const QPoint &p : points)
        shows = shows && (image.pixel(p) & 0xffffff) == desktopRgb;
    if (!shows)
        saveForPeople(image, u"overlay-over-desktop-"_s + name + u".png"_s);
    return shows;
}

void tst_OverlayOverDesktop::showsTheWindowBelowAroundThePill()
{
    QVERIFY(m_client.isValid());
    // Another client's plain window under the whole screen, the only one before the overlay.
    m_client.createWindow(QRect(0, 0, 1280, 800), desktopRgb, false);

    // The application's own start: its icon, then the overlay from the running event loop.
    QApplication::setWindowIcon(AppIcon::icon());
    AppDelegate delegate;
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    QTRY_VERIFY_WITH_TIMEOUT(delegate.notchWindow() != nullptr, patience);
    NotchWindow &window = *delegate.notchWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window, patience));
    NotchRootView &view = window.rootView();
    QTRY_VERIFY_WITH_TIMEOUT(!view.isAnimating(), patience);
    QVERIFY(!view.isMinimized());
    const auto overlay = xcb_window_t(window.winId());
    QCOMPARE(m_client.geometry(overlay), QRect(320, 0, 640, 540));

    // Beside the 60-pixel pill, below it, and in the window's far corners.
    const QList<QPoint> around { { 330, 10 }, { 640 - 150, 30 }, { 640 + 150, 30 }, { 640, 70 },
        { 640, 400 }, { 950, 530 } };
    QTRY_VERIFY_WITH_TIMEOUT(desktopShowsAt(around, u"started"_s), patience);

    // Minimised, the pill is 33 pixels tall: what it covered before shows the window below.
    view.playStateDidChange(false, false);
    QVERIFY(view.isMinimized());
    view.settleAnimations();
    QTRY_VERIFY_WITH_TIMEOUT(!view.isAnimating(), patience);
    const QList<QPoint> aroundMinimised = around + QList<QPoint> { { 640, 45 }, { 640 - 120, 40 } };
    QTRY_VERIFY_WITH_TIMEOUT(desktopShowsAt(aroundMinimised, u"minimised"_s), patience);

    // A compositing manager starts: the window is whole and translucent around the pill.
    const QString xcompmgr = QStandardPaths::findExecutable(u"xcompmgr"_s);
    QVERIFY2(!xcompmgr.isEmpty(), "xcompmgr is part of the test environment");
    QProcess compositor;
    compositor.start(xcompmgr, {});
    QVERIFY(compositor.waitForStarted(patience));
    QTRY_VERIFY_WITH_TIMEOUT(m_client.compositorSelectionOwned(), patience);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_client.boundingShapeExtents(overlay), QRect(0, 0, 640, 540), patience);
    QTRY_VERIFY_WITH_TIMEOUT(desktopShowsAt(aroundMinimised, u"composited"_s), patience);

    // It stops: the window is cut to the pill again.
    compositor.terminate();
    QVERIFY(compositor.waitForFinished(patience));
    QTRY_VERIFY_WITH_TIMEOUT(!m_client.compositorSelectionOwned(), patience);
    QTRY_VERIFY_WITH_TIMEOUT(m_client.boundingShapeExtents(overlay).height() < 60, patience);
    QTRY_VERIFY_WITH_TIMEOUT(desktopShowsAt(aroundMinimised, u"compositor-stopped"_s), patience);

    // And the pill grows back to its full size over the same desktop.
    view.playStateDidChange(true, false);
    view.settleAnimations();
    QTRY_VERIFY_WITH_TIMEOUT(!view.isAnimating(), patience);
    QTRY_VERIFY_WITH_TIMEOUT(desktopShowsAt(around, u"restored"_s), patience);
}

QTEST_MAIN(tst_OverlayOverDesktop)
#include "tst_OverlayOverDesktop.moc"
