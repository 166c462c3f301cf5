#include "support/X11TestClient.h"

#include <QProcess>
#include <QTest>

// The application as a user starts it: the process shows the overlay and keeps running.
class tst_QuillhavenApp final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsWithTheOverlayAndKeepsRunning();
};

void tst_QuillhavenApp::startsWithTheOverlayAndKeepsRunning()
{
    X11TestClient client;
    QVERIFY(client.isValid());
    QProcess app;
    app.setProgram(QStringLiteral(QUILLHAVEN_BINARY));
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start();
    QVERIFY(app.waitForStarted());

    // One 640 x 540 window at the top centre of the 1280 x 800 screen, on top of the stack.
    auto overlays = [&] {
        int found = 0;
        const QList<xcb_window_t> windows = client.stackingOrder();
        for (const xcb_window_t w : windows)
            found += client.geometry(w) == QRect(320, 0, 640, 540) ? 1 : 0;
        return found;
    };
    QTRY_COMPARE_WITH_TIMEOUT(overlays(), 1, 20000);
    QCOMPARE(client.geometry(client.stackingOrder().constLast()), QRect(320, 0, 640, 540));
    QCOMPARE(app.state(), QProcess::Running);

    app.terminate();
    QVERIFY(app.waitForFinished(20000));
}

QTEST_GUILESS_MAIN(tst_QuillhavenApp)
#include "tst_QuillhavenApp.moc"
