#include "overlay/HoverMonitor.h"
#include "support/X11TestClient.h"

#include <QGuiApplication>
#include <QTest>

// The hover monitor over the real pointer monitors on the test's X server, the pointer moved by
// another client through XTEST.
class tst_HoverMonitorOnScreen final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void hoverFlipsOncePerCrossing();

private:
    X11TestClient m_client;
};

void tst_HoverMonitorOnScreen::initTestCase()
{
    QVERIFY(m_client.isValid());
}

void tst_HoverMonitorOnScreen::init()
{
    m_client.movePointer(QPoint(5, 700));
}

void tst_HoverMonitorOnScreen::hoverFlipsOncePerCrossing()
{
    // The primary is 1280 wide: the starting zone spans x 492..787 and the rows 0..66.
    HoverMonitor hover;
    QList<bool> seen;
    connect(&hover, &HoverMonitor::isInsideChanged, this, [&] { seen.append(hover.isInside()); });
    hover.start();
    QCOMPARE(hover.isInside(), false);

    for (const QPoint p : { QPoint(600, 30), QPoint(620, 31), QPoint(640, 0), QPoint(787, 66) })
        m_client.movePointer(p);
    QTRY_COMPARE_WITH_TIMEOUT(hover.isInside(), true, 10000);
    for (const QPoint p : { QPoint(788, 66), QPoint(900, 200), QPoint(1000, 300) })
        m_client.movePointer(p);
    QTRY_COMPARE_WITH_TIMEOUT(hover.isInside(), false, 10000);
    m_client.movePointer(QPoint(492, 10));
    QTRY_COMPARE_WITH_TIMEOUT(hover.isInside(), true, 10000);
    // Moves inside publish nothing more: the next value seen is the one on leaving.
    m_client.movePointer(QPoint(500, 20));
    m_client.movePointer(QPoint(510, 20));
    m_client.movePointer(QPoint(491, 20));
    QTRY_COMPARE_WITH_TIMEOUT(hover.isInside(), false, 10000);
    QCOMPARE(seen, (QList<bool> { true, false, true, false }));
}

QTEST_MAIN(tst_HoverMonitorOnScreen)
#include "tst_HoverMonitorOnScreen.moc"
