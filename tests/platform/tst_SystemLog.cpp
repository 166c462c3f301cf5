/*
 * Checks that a message reaches the installed sink as a single line, with control characters and
 * Unicode line breaks turned into visible escapes and format directives left alone. The tests
 * collect lines in local lists through a lambda, so the sink has to be emptied after each one,
 * before a later write could reach a list that is gone.
 */
#include "platform/SystemLog.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_SystemLog final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Platform::setSystemLogSink({}); }

    void lineReachesSinkVerbatim()
    {
        QStringList lines;
        Platform::setSystemLogSink([&](const QString &line) { lines.append(line); });
        // Format directives in the message must arrive untouched.
        Platform::writeSystemLog(u"prefix: %s %n %%"_s);
        QCOMPARE(lines, QStringList { u"prefix: %s %n %%"_s });
    }

    void everyCallWritesOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing to escape") << u"Update check failed: caf\u00e9 \\ \"q\" \u2192"_s
                                           << u"Update check failed: caf\u00e9 \\ \"q\" \u2192"_s;
        QTest::newRow("forged line") << u"Update check failed: x\nLaunch-at-login error: forged"_s
                                     << u"Update check failed: x\\nLaunch-at-login error: forged"_s;
        // Carriage return and newline are escaped one by one, so the pair becomes four visible
        // characters.
        QTest::newRow("carriage return and tab") << u"a\r\nb\tc"_s << u"a\\r\\nb\\tc"_s;
        // The literal carries its length, so the text goes on past the embedded NUL.
        QTest::newRow("other C0, NUL and DEL")
            << u"a\u001bb\u0000c\u007fd\u001f"_s << u"a\\x1bb\\x00c\\x7fd\\x1f"_s;
        QTest::newRow("C1 controls") << u"a\u0085b\u009bc"_s << u"a\\x85b\\x9bc"_s;
        QTest::newRow("Unicode line breaks") << u"a\u2028b\u2029c"_s << u"a\\u2028b\\u2029c"_s;
    }

    void everyCallWritesOneLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        // The escaping is checked alone and then through the sink, which shows that writing
        // applies it exactly once.
        QCOMPARE(Platform::escapedLogLine(text), line);
        QStringList lines;
        Platform::setSystemLogSink([&](const QString &written) { lines.append(written); });
        Platform::writeSystemLog(text);
        QCOMPARE(lines, QStringList { line });
    }

    void withoutSinkDoesNotCrashOnFormatText()
    {
        // No sink is installed here. Taken as a printf format, the text would make %s and %n use
        // arguments that were not passed.
        Platform::writeSystemLog(u"Quillhaven test line %s %n"_s);
    }
};

QTEST_GUILESS_MAIN(tst_SystemLog)
#include "tst_SystemLog.moc"
