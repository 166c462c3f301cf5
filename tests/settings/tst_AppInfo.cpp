/*
 * Checks the application's fixed facts and how its version is read. Both the displayed text and
 * the update checker's current version draw on the same replaceable source, which falls back to
 * the version compiled in when none is set. The source is cleared after each test, and the test of
 * the build's version depends on that.
 */
#include "settings/AppInfo.h"
#include "settings/ApplicationVersion.h"
#include "settings/UpdateChecker.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<QString>)

class tst_AppInfo final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ApplicationVersion::setSource({}); }

    void versionTexts_data()
    {
        QTest::addColumn<std::optional<QString>>("shortVersion");
        QTest::addColumn<QString>("displayed");
        QTest::addColumn<QString>("current");

        QTest::newRow("a version") << std::optional(u"1.4"_s) << u"Version 1.4"_s << u"1.4"_s;
        // Nothing is trimmed or normalised. The leading space is kept after the one that follows
        // "Version", which is why the displayed text has two.
        QTest::newRow("kept as it is")
            << std::optional(u" v1.2.0 "_s) << u"Version  v1.2.0 "_s << u" v1.2.0 "_s;
        // Missing and empty look alike on screen but differ for the update checker: a missing
        // version counts as "0", while an empty one stays empty.
        QTest::newRow("missing") << std::optional<QString>() << u"Version \u2014"_s << u"0"_s;
        QTest::newRow("empty") << std::optional(QString()) << u"Version \u2014"_s << QString();
    }

    void versionTexts()
    {
        QFETCH(std::optional<QString>, shortVersion);
        QFETCH(QString, displayed);
        QFETCH(QString, current);
        ApplicationVersion::setSource([shortVersion] { return shortVersion; });
        QCOMPARE(AppInfo::version(), displayed);
        QCOMPARE(UpdateChecker::currentVersion(), current);
    }

    void versionComesFromTheBuild()
    {
        QCOMPARE(
            ApplicationVersion::shortVersion(), std::optional(QStringLiteral(QUILLHAVEN_VERSION)));
        QCOMPARE(AppInfo::version(), u"Version "_s + QStringLiteral(QUILLHAVEN_VERSION));
    }

    void versionIsReadOnEveryCall()
    {
        int reads = 0;
        // The returned text counts the reads, so a cached value would give "Version 1" twice. The
        // final count also shows that one call reads the source once.
        ApplicationVersion::setSource([&reads] {
            ++reads;
            return std::optional(QString::number(reads));
        });
        QCOMPARE(AppInfo::version(), u"Version 1"_s);
        QCOMPARE(AppInfo::version(), u"Version 2"_s);
        QCOMPARE(reads, 2);
    }

    void constants()
    {
        QCOMPARE(AppInfo::name(), u"Quillhaven"_s);
        QCOMPARE(AppInfo::description(), u"Lyrics that live in your notch"_s);

        const QUrl website = AppInfo::websiteURL();
        QCOMPARE(website.scheme(), u"https"_s);
        // The website address must be the bare root, with or without the trailing slash.
        QVERIFY(website.path().isEmpty() || website.path() == u"/"_s);
        // The policy pages must share the website's host, so moving the site means moving them
        // with it.
        for (const auto &[url, path] : { std::pair { AppInfo::privacyPolicyURL(), u"/privacy"_s },
                 std::pair { AppInfo::termsURL(), u"/terms"_s } }) {
            QCOMPARE(url.scheme(), u"https"_s);
            QCOMPARE(url.host(), website.host());
            QCOMPARE(url.path(), path);
        }
        QCOMPARE(AppInfo::socialURL().scheme(), u"https"_s);
        QCOMPARE(AppInfo::socialURL().host(), u"x.com"_s);
        QVERIFY(!AppInfo::socialURL().path().isEmpty());
        QCOMPARE(AppInfo::updateFeedURL().scheme(), u"https"_s);
        // Only the scheme and the end of the path are fixed, so the part before it can change
        // without breaking this check.
        QVERIFY(
            AppInfo::updateFeedURL().path().endsWith(u"/releases/latest/download/latest.json"_s));

        QVERIFY(AppInfo::feedbackEmail().contains(u'@'));
        // A bare address without a scheme: the mail link adds "mailto:" itself.
        QVERIFY(!AppInfo::feedbackEmail().contains(u':'));
        QVERIFY(AppInfo::copyright().contains(u"2026"_s));
        QVERIFY(AppInfo::copyright().contains(AppInfo::name()));
        QVERIFY(!AppInfo::copyright().contains(u'\n'));

        // Constants are made once: the same object on every read.
        QCOMPARE(&AppInfo::websiteURL(), &AppInfo::websiteURL());
        QCOMPARE(&AppInfo::copyright(), &AppInfo::copyright());
    }
};

QTEST_GUILESS_MAIN(tst_AppInfo)
#include "tst_AppInfo.moc"
