/*
 * Exercises the view that draws the pill by calling its handlers for play state, pointer and track
 * directly, then reading back the layout, the animation state and the signals. Delayed work given
 * to setDeferral is captured instead of timed, so a test decides when a pulse ends. The sources
 * behind the view are built before it and destroyed after it. Later tests show the window and send
 * real mouse and context menu events, and one runs the application's event loop to check the quit
 * action.
 */
#include "nowplaying/Lyrics.h"
#include "nowplaying/NowPlaying.h"
#include "overlay/HoverMonitor.h"
#include "overlay/NotchRootView.h"
#include "overlay/PillContextMenu.h"
#include "support/LoopbackHttpServer.h"
#include "support/OwnedPillSources.h"
#include "support/TestImages.h"

#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class tst_NotchRootView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<OwnedPillSources> m_sources;
    std::unique_ptr<NotchRootView> m_view;
    // The captured callbacks in the order they were scheduled. They run when a test takes them out
    // and calls them, and m_delays holds the delays asked for alongside.
    QList<std::function<void()>> m_deferred;
    QList<std::chrono::milliseconds> m_delays;

private Q_SLOTS:
    void init()
    {
        m_sources = std::make_unique<OwnedPillSources>();
        m_view = std::make_unique<NotchRootView>(m_sources->sources());
        m_deferred.clear();
        m_delays.clear();
        m_view->setDeferral([this](std::chrono::milliseconds delay, std::function<void()> f) {
            m_delays.append(delay);
            m_deferred.append(std::move(f));
        });
        // At 640 wide the pill is centred on x 320, which the click positions below rely on.
        m_view->resize(640, 540);
    }
    void cleanup()
    {
        // The view was built from the sources, so it goes first.
        m_view.reset();
        m_sources.reset();
    }

    void startsCompactAndQuiet()
    {
        QVERIFY(!m_view->isMinimized());
        QVERIFY(!m_view->playPulse());
        QVERIFY(!m_view->isHovered());
        QVERIFY(!m_view->isArtExpanded());
        QCOMPARE(m_view->currentLineText(), u"No music playing"_s);
        QVERIFY(!m_view->isAnimating());
        // The pointer monitor knows the laid-out size from the start.
        QCOMPARE(m_view->hoverMonitor().currentSize(), m_view->pillLayout().size);
        // A HoverMonitor by itself starts with a width of 280, so the match above at 272 shows
        // that the view has already passed on its own size.
        QCOMPARE(m_view->pillLayout().size.width(), 272.0);
    }

    void playStateHandler_data()
    {
        QTest::addColumn<bool>("startMinimized");
        QTest::addColumn<bool>("isPlaying");
        QTest::addColumn<bool>("pointerInside");
        QTest::addColumn<bool>("minimized");
        QTest::newRow("pause, pointer away: minimise") << false << false << false << true;
        QTest::newRow("pause, pointer over the pill: stay") << false << false << true << false;
        // A pause with the pointer over the pill leaves the state as it was: it neither minimises
        // an open pill nor opens a minimised one.
        QTest::newRow("pause while minimised, pointer over") << true << false << true << true;
        QTest::newRow("play restores") << true << true << false << false;
        QTest::newRow("play restores, pointer over") << true << true << true << false;
    }
    void playStateHandler()
    {
        QFETCH(bool, startMinimized);
        QFETCH(bool, isPlaying);
        QFETCH(bool, pointerInside);
        QFETCH(bool, minimized);
        // A pause with the pointer away minimises the pill. Its pulse is then ended, its delay
        // dropped and its animation finished, so the checks further down see the effects of the
        // second call alone.
        if (startMinimized) {
            m_view->playStateDidChange(false, false);
            m_deferred.takeFirst()();
            m_delays.clear();
            m_view->settleAnimations();
            QVERIFY(m_view->isMinimized());
        }
        m_view->playStateDidChange(isPlaying, pointerInside);
        QCOMPARE(m_view->isMinimized(), minimized);
        // The pulse plays in every case, and its reset waits 100 ms.
        QVERIFY(m_view->playPulse());
        // The pointerInside argument affects just the decision to minimise. The view is not marked
        // as hovered by it, so the scale is 1.06 in every row and falls back to 1.0 rather than to
        // the hover scale.
        QCOMPARE(m_view->pillLayout().scale, 1.06);
        QCOMPARE(m_delays, QList<std::chrono::milliseconds> { std::chrono::milliseconds(100) });
        QVERIFY(m_view->isAnimating());
        m_deferred.takeFirst()();
        QVERIFY(!m_view->playPulse());
        QCOMPARE(m_view->pillLayout().scale, 1.0);
    }

    // Pulses are not counted. Two changes schedule two resets, the first reset ends the pulse for
    // both, and the second finds it already off and must leave it so.
    void firstResetEndsOverlappingPulses()
    {
        m_view->playStateDidChange(true, false);
        m_view->playStateDidChange(false, true);
        QCOMPARE(m_deferred.size(), 2);
        m_deferred.takeFirst()();
        QVERIFY(!m_view->playPulse());
        m_deferred.takeFirst()();
        QVERIFY(!m_view->playPulse());
    }

    void pointerHandler()
    {
        QSignalSpy ignores(m_view.get(), &NotchRootView::ignoresMouseEventsRequested);
        m_view->pointerInsideDidChange(true);
        QVERIFY(m_view->isHovered());
        // pillLayout() gives the target values at once, while isAnimating() tells that the drawn
        // pill is still on its way to them.
        QCOMPARE(m_view->pillLayout().scale, 1.03);
        QCOMPARE(m_view->pillLayout().shadow, 1.0);
        QVERIFY(m_view->pillLayout().grabber);
        QVERIFY(m_view->isAnimating());
        // The reported size has the grabber's row but not the scale.
        QCOMPARE(m_view->hoverMonitor().currentSize(), m_view->pillLayout().size);
        QCOMPARE(m_view->hoverMonitor().currentSize().height(),
            m_view->pillLayout().grabber->bottom() + 12);

        m_view->pointerInsideDidChange(false);
        QVERIFY(!m_view->isHovered());
        // The window is switched on a later turn, each time with the value of its moment.
        QCOMPARE(ignores.size(), 0);
        // These requests come through the event loop and not through the captured deferral, whose
        // callbacks this test does not run. Both arrive, in order: false on entering, so the
        // window takes clicks, and true on leaving.
        QTRY_COMPARE_WITH_TIMEOUT(ignores.size(), 2, 10000);
        QCOMPARE(ignores.at(0).at(0).toBool(), false);
        QCOMPARE(ignores.at(1).at(0).toBool(), true);
    }

    void animationsTickOnlyWhileMoving()
    {
        m_view->show();
        QVERIFY(!m_view->animationDriver().isRunning());
        m_view->pointerInsideDidChange(true);
        QVERIFY(m_view->animationDriver().isRunning());
        // The driver must stop once the values have settled, or the view would keep ticking while
        // nothing moves.
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->isAnimating(), 10000);
        QVERIFY(!m_view->animationDriver().isRunning());
        // pillFrame() holds what the animation has reached, so after settling it equals the target
        // scale.
        QCOMPARE(m_view->pillFrame().layout.scale, 1.03);
    }

    void trackHandler()
    {
        // The cover and the lyrics come from one loopback server.
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        const QByteArray png = encodedImage(filledImage({ 8, 8 }, Qt::red));
        // The handler copies the image bytes. Requests for other paths, the lyrics lookup among
        // them, get a 404, which the store turns into NotFound.
        server.setHandler([png](const LoopbackHttpServer::Request &request) {
            if (request.url().path() == u"/cover.png"_s)
                return LoopbackHttpServer::Response { .contentType = "image/png", .body = png };
            return LoopbackHttpServer::Response { .status = 404, .body = "{}" };
        });
        // The address has to be set before the track changes, because the change starts the lyrics
        // request straight away: the kind is Loading as soon as the handler returns.
        m_view->lyrics().api().setBaseAddress(server.baseUrl());

        const Track track { u"Night Drive"_s, u"The Band"_s, u"Roads"_s, 215000,
            server.baseUrl().toString() + u"/cover.png"_s };
        m_view->trackDidChange(track);
        QCOMPARE(m_view->lyrics().state().kind(), LyricsStore::State::Kind::Loading);
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->coverImage().isNull(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_view->lyrics().state().kind(), LyricsStore::State::Kind::NotFound, 20000);

        // The track goes away: the cover is cleared first, then the lyrics.
        QList<bool> coverClearedWhenLyricsCleared;
        connect(&m_view->lyrics(), &LyricsStore::stateChanged, this,
            [&] { coverClearedWhenLyricsCleared.append(m_view->coverImage().isNull()); });
        m_view->trackDidChange(std::nullopt);
        // One entry means one state change, and true means that the cover was already gone at that
        // moment. With the reverse order a listener would still see the old cover.
        QCOMPARE(coverClearedWhenLyricsCleared, QList<bool> { true });
        QCOMPARE(m_view->lyrics().state().kind(), LyricsStore::State::Kind::Idle);
        QCOMPARE(m_view->currentLineText(), u"No music playing"_s);
    }

    void steadyLineRepaintsNothing()
    {
        QSignalSpy counter(m_view.get(), &NotchRootView::painted);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->settleAnimations();
        // The first paints have to be over before the count is taken; otherwise a late one would
        // look like a repaint caused by the signals below.
        QTRY_VERIFY_WITH_TIMEOUT(counter.size() > 0, 10000);
        QCoreApplication::processEvents();
        const int before = counter.size();
        QSignalSpy silhouette(m_view.get(), &NotchRootView::silhouetteChanged);
        // Position and lyrics signals arrive while the text to show stays the same. The view has
        // to compare the result and skip painting, silhouette updates and animation.
        for (int i = 0; i < 20; ++i) {
            Q_EMIT m_view->nowPlaying().positionSecChanged();
            Q_EMIT m_view->lyrics().stateChanged();
        }
        QCoreApplication::processEvents();
        QCOMPARE(counter.size(), before);
        QCOMPARE(silhouette.size(), 0);
        QVERIFY(!m_view->animationDriver().isRunning());
    }

    void tapOnTheContentTogglesMinimised()
    {
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // Row 40 lies on the open pill but below the minimised one, which is 33 high. That is why
        // the second click uses row 20.
        const QPoint onTheLine(320, 40);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, onTheLine);
        QVERIFY(m_view->isMinimized());
        // Finishes the shrinking first, so that the size below is the final one and the second
        // click meets a pill at rest.
        m_view->settleAnimations();
        QCOMPARE(m_view->pillFrame().layout.size, QSizeF(272, 33));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(320, 20));
        QVERIFY(!m_view->isMinimized());
        // Beside the pill nothing happens.
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(100, 20));
        // The pill is 272 wide around x 320, so it spans x 184 to 456 and x 100 is well outside
        // it.
        QVERIFY(!m_view->isMinimized());
    }

    void secondaryClickOpensTheMenu()
    {
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QContextMenuEvent beside(QContextMenuEvent::Mouse, QPoint(60, 20), QPoint(60, 20));
        // sendEvent delivers the event before it returns, so a menu would already exist as a child
        // of the view. At x 60 the event is beside the pill and must create none.
        QCoreApplication::sendEvent(m_view.get(), &beside);
        QVERIFY(!m_view->findChild<PillContextMenu *>());

        QContextMenuEvent over(QContextMenuEvent::Mouse, QPoint(320, 20), QPoint(320, 20));
        QCoreApplication::sendEvent(m_view.get(), &over);
        auto *menu = m_view->findChild<PillContextMenu *>();
        QVERIFY(menu);
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 10000);
        menu->hide();
    }

    void quitItemEndsTheApplication()
    {
        PillContextMenu menu;
        QCOMPARE(menu.actions().size(), 3);
        QCOMPARE(menu.actions().last(), menu.quitAction());
        QCOMPARE(menu.quitAction()->text(), u"Quit Quillhaven"_s);
        // The trigger is queued so that it fires once exec() is running; a quit before that would
        // find no loop to end.
        QTimer::singleShot(0, menu.quitAction(), &QAction::trigger);
        QTimer failsafe;
        failsafe.setSingleShot(true);
        // If the action does not quit, the loop ends after 20 seconds with code 3. The comparison
        // with 0 then fails and the test does not hang.
        connect(&failsafe, &QTimer::timeout, qApp, [] { QCoreApplication::exit(3); });
        failsafe.start(20000);
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

QTEST_MAIN(tst_NotchRootView)
#include "tst_NotchRootView.moc"
