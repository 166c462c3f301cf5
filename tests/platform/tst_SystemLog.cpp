#include "platform/SystemLog.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_SystemLog final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { platform::setSystemLogSink({}); }

    void lineReachesSinkVerbatim()
    {
        QStringList lines;
        platform::setSystemLogSink([&](const QString &line) { lines.append(line); });
        // Format directives in the message must arrive untouched.
        platform::writeSystemLog(u"prefix: %s %n %%"_s);
        QCOMPARE(lines, QStringList { u"prefix: %s %n %%"_s });
    }

    void withoutSinkDoesNotCrashOnFormatText()
    {
        platform::writeSystemLog(u"Quillhaven test line %s %n"_s);
    }
};

QTEST_GUILESS_MAIN(tst_SystemLog)
#include "tst_SystemLog.moc"
