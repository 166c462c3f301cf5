/*
 * Tests the launch-at-login value and the autostart entry behind it at two levels. The file tests
 * let AutostartLoginItem write, read and remove a real desktop entry below XDG_CONFIG_HOME, while
 * the decision tests put a scripted service under LaunchAtLogin and compare the requests it
 * receives. A change travels from the value to the service; a refusal is logged and the value goes
 * back to the service's status, which can itself cause a request in the other direction. Log lines
 * are collected through a sink that is installed before each test and removed after it.
 */
#include "platform/SystemLog.h"
#include "settings/LaunchAtLogin.h"
#include "settings/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A service whose answers a test decides; it records every request it gets.
class FakeLoginItem final : public LoginItemService
{
public:
    // Open to the tests, which also change it behind the toggle's back to see when the status is
    // read.
    LoginItemStatus currentStatus = LoginItemStatus::NotRegistered;
    bool registerSucceeds = true;
    bool unregisterSucceeds = true;
    // Refused requests are recorded too, in order, so the list shows the whole sequence of
    // attempts.
    QStringList calls;

    LoginItemStatus status() const override { return currentStatus; }
    // A refusal sets the error and leaves the status alone; success changes the status and does
    // not touch the error. Both error texts end in " refused", which failureChain() looks for in
    // the log.
    bool registerItem(QString &error) override
    {
        calls.append(u"register"_s);
        if (!registerSucceeds)
            error = u"register refused"_s;
        else
            currentStatus = LoginItemStatus::Enabled;
        return registerSucceeds;
    }
    bool unregisterItem(QString &error) override
    {
        calls.append(u"unregister"_s);
        if (!unregisterSucceeds)
            error = u"unregister refused"_s;
        else
            currentStatus = LoginItemStatus::NotRegistered;
        return unregisterSucceeds;
    }
};

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_LaunchAtLogin final : public QObject
{
    Q_OBJECT

private:
    // Filled by the sink from init(), so it holds the lines of the current test alone.
    QStringList m_log;
    QString configHome() const { return qEnvironmentVariable("XDG_CONFIG_HOME"); }
    QString autostartDir() const { return configHome() + u"/autostart"_s; }

private Q_SLOTS:
    void init()
    {
        m_log.clear();
        Platform::setSystemLogSink([this](const QString &line) { m_log.append(line); });
        // With the variable empty, autostartDir() would be /autostart at the root of the file
        // system; a failure here returns before the removals below can touch that.
        QVERIFY(!configHome().isEmpty());
        // The path may hold a folder or, after unwritableFolderFallsBack(), a plain file; each
        // call deals with one of them.
        QDir(autostartDir()).removeRecursively();
        QFile::remove(autostartDir());
    }
    // The sink captures this object, so it must not stay installed once the tests are over.
    void cleanup() { Platform::setSystemLogSink({}); }

    void autostartFolderFollowsConfigHome()
    {
        QCOMPARE(AutostartLoginItem::defaultAutostartDirectory(), autostartDir());
        // The variable is put back before the comparisons, because a failing QCOMPARE returns at
        // once and would leave the later tests with a changed environment.
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        // A relative path counts as not set, so this gives the same folder below the home
        // directory as having no variable at all.
        qputenv("XDG_CONFIG_HOME", "relative/ignored");
        const QString fallback = AutostartLoginItem::defaultAutostartDirectory();
        qunsetenv("XDG_CONFIG_HOME");
        const QString unset = AutostartLoginItem::defaultAutostartDirectory();
        qputenv("XDG_CONFIG_HOME", saved);
        QCOMPARE(fallback, QDir::homePath() + u"/.config/autostart"_s);
        QCOMPARE(unset, fallback);
    }

    void registerWritesOnlyTheEntry_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << u"/usr/bin/quillhaven"_s << u"\"/usr/bin/quillhaven\""_s;
        QTest::newRow("spaces") << u"/opt/My Apps/quill haven"_s
                                << u"\"/opt/My Apps/quill haven\""_s;
        // Quoting escapes " ` $ \ with a backslash and doubles %, then the string value
        // doubles every backslash.
        QTest::newRow("reserved") << u"/a\"b`c$d\\e%f"_s
                                  << u"\"/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e%%f\""_s;
        // A real line break would end the Exec line, so it is written as the two characters \n.
        // This escape belongs to the string value itself, so its backslash is not doubled.
        QTest::newRow("newline") << u"/a\nb"_s << u"\"/a\\nb\""_s;
    }
    void registerWritesOnlyTheEntry()
    {
        QFETCH(QString, executable);
        QFETCH(QString, exec);
        // Takes the default folder instead of autostartDir(), so the entry's path below also
        // confirms that the two agree.
        AutostartLoginItem item(executable, AutostartLoginItem::defaultAutostartDirectory());
        QCOMPARE(item.status(), LoginItemStatus::NotRegistered);

        QString error;
        QVERIFY(item.registerItem(error));
        QCOMPARE(item.status(), LoginItemStatus::Enabled);
        QCOMPARE(item.entryPath(), autostartDir() + u"/quillhaven.desktop"_s);

        const QStringList lines = QString::fromUtf8(readAll(item.entryPath())).split(u'\n');
        QCOMPARE(lines.value(0), u"[Desktop Entry]"_s);
        QVERIFY(lines.contains(u"Type=Application"_s));
        QVERIFY(lines.contains(u"Name=Quillhaven"_s));
        QVERIFY2(lines.contains(u"Exec="_s + exec), qPrintable(lines.join(u'\n')));

        // Hidden names are listed too, so a temporary or backup file left by the writing would
        // show up in either folder.
        QCOMPARE(
            QDir(configHome()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { u"autostart"_s });
        QCOMPARE(
            QDir(autostartDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { u"quillhaven.desktop"_s });
        QVERIFY(m_log.isEmpty());
    }

    void unregisterRemovesTheEntry()
    {
        AutostartLoginItem item(u"/usr/bin/quillhaven"_s, autostartDir());
        QString error;
        QVERIFY(item.registerItem(error));
        QVERIFY(item.unregisterItem(error));
        QCOMPARE(item.status(), LoginItemStatus::NotRegistered);
        QVERIFY(!QFile::exists(item.entryPath()));
        // Nothing left to remove is no failure.
        QVERIFY(item.unregisterItem(error));
    }

    void hiddenEntryCountsAsOff_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("enabled");
        // A complete entry without the Hidden key; each row adds its own ending, and the last row
        // uses it as it is.
        const QByteArray head = "[Desktop Entry]\nType=Application\nExec=/usr/bin/quillhaven\n";
        QTest::newRow("hidden") << head + "Hidden=true\n" << false;
        QTest::newRow("hidden, spaced") << head + "Hidden = true\n" << false;
        QTest::newRow("not hidden") << head + "Hidden=false\n" << true;
        // The key counts in the [Desktop Entry] group alone, so this entry is still on.
        QTest::newRow("hidden in another group") << head + "[Desktop Action x]\nHidden=true\n"
                                                 << true;
        QTest::newRow("no key") << head << true;
    }
    void hiddenEntryCountsAsOff()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, enabled);
        AutostartLoginItem item(u"/usr/bin/quillhaven"_s, autostartDir());
        QVERIFY(QDir().mkpath(autostartDir()));
        QFile file(item.entryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing flushes the buffered text; the status is read from the disk and could otherwise
        // see an empty file.
        file.close();
        QCOMPARE(item.status() == LoginItemStatus::Enabled, enabled);
        // The toggle takes its first value from the status, so both levels have to agree on each
        // entry.
        QCOMPARE(LaunchAtLogin(item).launchAtLogin(), enabled);
    }

    void registerOverHiddenEntryEnables()
    {
        AutostartLoginItem item(u"/usr/bin/quillhaven"_s, autostartDir());
        QVERIFY(QDir().mkpath(autostartDir()));
        QFile file(item.entryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nHidden=true\n");
        file.close();

        LaunchAtLogin toggle(item);
        QVERIFY(!toggle.launchAtLogin());
        // The hidden entry gave the toggle the value false, so this is a real change and leads to
        // a registration, which has to replace the existing file and its Hidden key.
        toggle.setLaunchAtLoginValue(true);
        QCOMPARE(item.status(), LoginItemStatus::Enabled);
        QVERIFY(toggle.launchAtLogin());
    }

    void unusablePathIsAFailedRegistration_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::newRow("unknown") << QString();
        QTest::newRow("relative") << u"bin/quillhaven"_s;
        // What the file system's name decodes to when it is not valid UTF-8.
        QTest::newRow("not valid UTF-8") << QFile::decodeName("/opt/caf\xe9/quillhaven");
        QTest::newRow("control character") << u"/opt/a\u0001b/quillhaven"_s;
    }

    // The desktop would run nothing, or another file: the toggle goes back off with a log line.
    void unusablePathIsAFailedRegistration()
    {
        QFETCH(QString, executable);
        AutostartLoginItem item(executable, autostartDir());
        LaunchAtLogin toggle(item);
        toggle.setLaunchAtLoginValue(true);
        QVERIFY(!toggle.launchAtLogin());
        QCOMPARE(item.status(), LoginItemStatus::NotRegistered);
        QVERIFY(!QFileInfo::exists(item.entryPath()));
        // A single line: the failed registration is logged, and the unregistering that follows
        // finds nothing to remove and succeeds silently.
        QCOMPARE(m_log.size(), 1);
        QVERIFY2(m_log.first().startsWith(u"Launch-at-login error: The application's "_s),
            qPrintable(m_log.first()));
    }

    void symbolicLinkEntryIsReplacedNeverWrittenThrough_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("link to a file elsewhere") << true;
        QTest::newRow("dangling link") << false;
    }

    // Our own entry takes the link's place; what it pointed to stays as it was.
    void symbolicLinkEntryIsReplacedNeverWrittenThrough()
    {
        QFETCH(bool, targetExists);
        // A separate folder, so the link's target is not among the entries counted in the
        // autostart folder at the end.
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString target = elsewhere.filePath(u"theirs.desktop"_s);
        const QByteArray theirs = "[Desktop Entry]\nType=Application\nExec=/usr/bin/theirs\n";
        if (targetExists) {
            // The file object ends with this block, which closes it and flushes its content before
            // anything reads the target.
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(theirs);
        }
        AutostartLoginItem item(u"/usr/bin/quillhaven"_s, autostartDir());
        QVERIFY(QDir().mkpath(autostartDir()));
        QVERIFY(QFile::link(target, item.entryPath()));
        // The status follows the link: an existing target without Hidden counts as enabled, a
        // dangling link as no entry.
        QCOMPARE(item.status(),
            targetExists ? LoginItemStatus::Enabled : LoginItemStatus::NotRegistered);

        QString error;
        QVERIFY2(item.registerItem(error), qPrintable(error));
        // isSymLink() looks at the path itself, while exists() follows a link. Without this check,
        // text written through the link would pass the comparison below.
        QVERIFY(!QFileInfo(item.entryPath()).isSymLink());
        QCOMPARE(readAll(item.entryPath()),
            AutostartLoginItem::desktopEntry(u"/usr/bin/quillhaven"_s).toUtf8());
        QCOMPARE(QFileInfo::exists(target), targetExists);
        if (targetExists)
            QCOMPARE(readAll(target), theirs);
        QCOMPARE(
            QDir(autostartDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { u"quillhaven.desktop"_s });

        // A link left in place is removed itself on unregistering, also a dangling one.
        QVERIFY(QFile::remove(item.entryPath()));
        QVERIFY(QFile::link(target, item.entryPath()));
        QVERIFY(item.unregisterItem(error));
        // For a dangling link exists() is false even while the link is still there, so its removal
        // has to be checked with isSymLink().
        QVERIFY(!QFileInfo(item.entryPath()).isSymLink());
        QCOMPARE(QFileInfo::exists(target), targetExists);
        QVERIFY(m_log.isEmpty());
    }

    void unwritableFolderFallsBack()
    {
        // A file where the folder should be stops even a privileged user.
        QFile blocker(autostartDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        AutostartLoginItem item(u"/usr/bin/quillhaven"_s, autostartDir());
        LaunchAtLogin toggle(item);
        // Connected after construction, so it counts the changes caused by the one call below.
        QSignalSpy changed(&toggle, &LaunchAtLogin::launchAtLoginChanged);
        toggle.setLaunchAtLoginValue(true);

        // On, then back to the status; unregistering has nothing to remove and succeeds.
        QCOMPARE(changed.count(), 2);
        QVERIFY(!toggle.launchAtLogin());
        QCOMPARE(m_log.size(), 1);
        QVERIFY2(m_log.first().startsWith(u"Launch-at-login error: Could not "_s),
            qPrintable(m_log.first()));
        // The message has to name the folder, so the log tells where the registration failed.
        QVERIFY(m_log.first().contains(autostartDir()));
        // The file in the way was neither replaced nor written to.
        QCOMPARE(readAll(autostartDir()), QByteArray());
    }

    void unremovableEntryFallsBack()
    {
        // An entry that cannot be removed: a folder in its place.
        AutostartLoginItem item(u"/usr/bin/quillhaven"_s, autostartDir());
        // The inner folder makes the entry's path a folder with content, which can be neither
        // deleted like a file nor replaced by one.
        QVERIFY(QDir().mkpath(item.entryPath() + u"/inside"_s));
        QString error;
        QVERIFY(!item.unregisterItem(error));
        QVERIFY(error.contains(item.entryPath()));
        QVERIFY(!item.registerItem(error));
        QVERIFY(error.contains(item.entryPath()));
        // The login item just hands its error back; log lines come from LaunchAtLogin, which this
        // test does not use.
        QVERIFY(m_log.isEmpty());
    }

    // The rows follow one chain: a refused request is logged and the value is set to the status;
    // if that changes the value, the opposite request follows, and if not, the chain ends. The
    // calls column holds the requests in order.
    void failureChain_data()
    {
        QTest::addColumn<bool>("startsEnabled");
        QTest::addColumn<bool>("registerSucceeds");
        QTest::addColumn<bool>("unregisterSucceeds");
        QTest::addColumn<bool>("statusFollowsFailure"); // status after a failure flips
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("logLines");
        QTest::addColumn<bool>("finalValue");

        const QString reg = u"register"_s, unreg = u"unregister"_s;
        QTest::newRow("on, accepted")
            << false << true << true << false << QStringList { reg } << 0 << true;
        QTest::newRow("on, refused, unregister accepted")
            << false << false << true << false << QStringList { reg, unreg } << 1 << false;
        // Registering is refused and logged, and the value drops to false, which asks for
        // unregistering. That is refused too, but the status still gives false, so nothing changes
        // and the chain stops after two lines.
        QTest::newRow("on, refused, unregister refused")
            << false << false << false << false << QStringList { reg, unreg } << 2 << false;
        // The status is still Enabled after the refusal, so the value returns to true and
        // registers again, which is accepted.
        QTest::newRow("off, refused while registered")
            << true << true << false << false << QStringList { unreg, reg } << 1 << true;
        // The value is already true and the status agrees, so going back changes nothing and no
        // unregister request follows.
        QTest::newRow("on, refused, but the service reports enabled")
            << false << false << true << true << QStringList { reg } << 1 << true;
    }
    void failureChain()
    {
        QFETCH(bool, startsEnabled);
        QFETCH(bool, registerSucceeds);
        QFETCH(bool, unregisterSucceeds);
        QFETCH(bool, statusFollowsFailure);
        QFETCH(QStringList, calls);
        QFETCH(int, logLines);
        QFETCH(bool, finalValue);

        FakeLoginItem service;
        service.currentStatus
            = startsEnabled ? LoginItemStatus::Enabled : LoginItemStatus::NotRegistered;
        service.registerSucceeds = registerSucceeds;
        service.unregisterSucceeds = unregisterSucceeds;
        LaunchAtLogin toggle(service);
        QCOMPARE(toggle.launchAtLogin(), startsEnabled);

        // Set after the toggle has been built, so it still starts at false and first meets the new
        // status when it handles the refusal.
        if (statusFollowsFailure)
            service.currentStatus = LoginItemStatus::Enabled;
        toggle.setLaunchAtLoginValue(!startsEnabled);
        QCOMPARE(service.calls, calls);
        QCOMPARE(m_log.size(), logLines);
        // The const view keeps the loop from detaching the shared list.
        for (const QString &line : std::as_const(m_log))
            QVERIFY(line.startsWith(u"Launch-at-login error: "_s) && line.endsWith(u" refused"_s));
        QCOMPARE(toggle.launchAtLogin(), finalValue);
    }

    // Just one of the four statuses means on; an item that waits for approval starts as off.
    void seedsOnlyFromEnabled_data()
    {
        QTest::addColumn<LoginItemStatus>("status");
        QTest::addColumn<bool>("seed");
        QTest::newRow("enabled") << LoginItemStatus::Enabled << true;
        QTest::newRow("not registered") << LoginItemStatus::NotRegistered << false;
        QTest::newRow("requires approval") << LoginItemStatus::RequiresApproval << false;
        QTest::newRow("not found") << LoginItemStatus::NotFound << false;
    }
    void seedsOnlyFromEnabled()
    {
        QFETCH(LoginItemStatus, status);
        QFETCH(bool, seed);
        FakeLoginItem service;
        service.currentStatus = status;
        LaunchAtLogin toggle(service);
        QCOMPARE(toggle.launchAtLogin(), seed);
        // The value is kept, not re-read: a later change of the service does not show.
        service.currentStatus = seed ? LoginItemStatus::NotRegistered : LoginItemStatus::Enabled;
        QCOMPARE(toggle.launchAtLogin(), seed);
        // Setting the value it already has sends no request, even though the service now reports
        // the opposite.
        toggle.setLaunchAtLoginValue(seed);
        QVERIFY(service.calls.isEmpty());
    }

    void acceptedChangeKeepsValueWhateverTheStatus()
    {
        FakeLoginItem service;
        LaunchAtLogin toggle(service);
        toggle.setLaunchAtLoginValue(true);
        // Changed after the registration was accepted. The status is consulted after a refusal,
        // not after a success, so the toggle stays on.
        service.currentStatus = LoginItemStatus::RequiresApproval;
        QVERIFY(toggle.launchAtLogin());
        // A new toggle state reads the status afresh.
        QVERIFY(!LaunchAtLogin(service).launchAtLogin());
    }
};

// Nothing here needs widgets, so the tests run on a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(tst_LaunchAtLogin)
#include "tst_LaunchAtLogin.moc"
