#include "support/StackingClient.h"
#include "support/X11TestClient.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int patience = 20000;
const QRect overlayFrame(320, 0, 640, 540);

} // namespace

// The application as a user starts it, in processes of its own on the test's X server and bus.
class tst_QuillhavenApp final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void startsWithTheOverlayAndKeepsRunning();
    void secondCopyEndsAtOnce_data();
    void secondCopyEndsAtOnce();
    void copiesThatCannotSeeEachOtherSettle();

private:
    // A copy of the application, started in `environment`.
    QProcess &start(const QProcessEnvironment &environment);
    [[nodiscard]] int overlays();
    [[nodiscard]] static QProcessEnvironment withoutBus(const QString &runtimeFolder = {});

    X11TestClient m_client;
    std::vector<std::unique_ptr<QProcess>> m_copies;
};

void tst_QuillhavenApp::initTestCase()
{
    QVERIFY(m_client.isValid());
}

void tst_QuillhavenApp::cleanup()
{
    for (const auto &copy : m_copies) {
        copy->kill();
        copy->waitForFinished(patience);
    }
    m_copies.clear();
    QTRY_COMPARE_WITH_TIMEOUT(overlays(), 0, patience);
}

QProcess &tst_QuillhavenApp::start(const QProcessEnvironment &environment)
{
    auto copy = std::make_unique<QProcess>();
    copy->setProgram(QStringLiteral(QUILLHAVEN_BINARY));
    copy->setProcessEnvironment(environment);
    copy->start();
    [&] { QVERIFY(copy->waitForStarted()); }();
    m_copies.push_back(std::move(copy));
    return *m_copies.back();
}

int tst_QuillhavenApp::overlays()
{
    int found = 0;
    const QList<xcb_window_t> windows = m_client.stackingOrder();
    for (const xcb_window_t w : windows) {
        found += m_client.mapState(w) == XCB_MAP_STATE_VIEWABLE
                && m_client.geometry(w) == overlayFrame
            ? 1
            : 0;
    }
    return found;
}

QProcessEnvironment tst_QuillhavenApp::withoutBus(const QString &runtimeFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/bus"_s);
    if (!runtimeFolder.isEmpty())
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtimeFolder);
    return environment;
}

void tst_QuillhavenApp::startsWithTheOverlayAndKeepsRunning()
{
    QProcess &app = start(QProcessEnvironment::systemEnvironment());
    // One 640 x 540 window at the top centre of the 1280 x 800 screen, on top of the stack.
    QTRY_COMPARE_WITH_TIMEOUT(overlays(), 1, patience);
    QCOMPARE(m_client.geometry(m_client.stackingOrder().constLast()), overlayFrame);
    QCOMPARE(app.state(), QProcess::Running);
}

void tst_QuillhavenApp::secondCopyEndsAtOnce_data()
{
    QTest::addColumn<bool>("onBus");
    QTest::newRow("session bus") << true;
    QTest::newRow("no bus: lock in the runtime folder") << false;
}

void tst_QuillhavenApp::secondCopyEndsAtOnce()
{
    QFETCH(bool, onBus);
    const QProcessEnvironment environment
        = onBus ? QProcessEnvironment::systemEnvironment() : withoutBus();
    QProcess &first = start(environment);
    QTRY_COMPARE_WITH_TIMEOUT(overlays(), 1, patience);

    StackingClient root;
    QVERIFY(root.isValid());
    QProcess &second = start(environment);
    QVERIFY(second.waitForFinished(patience));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // It showed nothing and left the first as it was: no window made, none restacked.
    root.sync();
    QCOMPARE(root.createNotifies(), 0);
    QCOMPARE(root.mapNotifies(), 0);
    QCOMPARE(root.configureNotifies(), 0);
    QCOMPARE(overlays(), 1);
    QCOMPARE(first.state(), QProcess::Running);
    // One line says why; on a system with a log socket it went there instead.
    if (!QFileInfo::exists(u"/dev/log"_s)) {
        const QStringList lines = QString::fromLocal8Bit(second.readAllStandardError())
                                      .split(u'\n', Qt::SkipEmptyParts)
                                      .filter(u"already running"_s);
        QCOMPARE(lines, QStringList { u"Quillhaven is already running; this copy ends."_s });
    }

    // A copy that crashes frees the session for the next.
    first.kill();
    QVERIFY(first.waitForFinished(patience));
    QTRY_COMPARE_WITH_TIMEOUT(overlays(), 0, patience);
    if (onBus) {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        QTRY_VERIFY_WITH_TIMEOUT(
            !bus->isServiceRegistered(u"org.quillhaven.Quillhaven"_s).value(), patience);
    }
    QProcess &third = start(environment);
    QTRY_COMPARE_WITH_TIMEOUT(overlays(), 1, patience);
    QCOMPARE(third.state(), QProcess::Running);
}

void tst_QuillhavenApp::copiesThatCannotSeeEachOtherSettle()
{
    // Neither a bus nor a shared runtime folder: each copy thinks it is alone, and their
    // overlays each want the top of the stack.
    QTemporaryDir one;
    QTemporaryDir other;
    StackingClient root;
    QVERIFY(root.isValid());
    QProcess &a = start(withoutBus(one.path()));
    QTRY_COMPARE_WITH_TIMEOUT(overlays(), 1, patience);
    QProcess &b = start(withoutBus(other.path()));
    QTRY_COMPARE_WITH_TIMEOUT(overlays(), 2, patience);

    // They stop taking turns after a few raises each (the limit leaves a window that keeps
    // coming back above for half a minute), instead of hundreds of restacks a second.
    QTRY_VERIFY_WITH_TIMEOUT(root.sinceLastConfigure() > 1500, patience);
    qInfo(
        "ConfigureNotify on the root window while two overlays met: %d", root.configureNotifies());
    QVERIFY2(root.configureNotifies() <= 20, qPrintable(QString::number(root.configureNotifies())));
    QCOMPARE(a.state(), QProcess::Running);
    QCOMPARE(b.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(tst_QuillhavenApp)
#include "tst_QuillhavenApp.moc"
