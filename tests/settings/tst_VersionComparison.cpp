/*
 * Runs isNewer over a table of version pairs and asks each question twice: the first version
 * against the second, then the other way round. A row therefore fixes the order of a pair from
 * both sides, and two equal versions are a row with false in both columns. The first version is
 * the newer or the equal one in every row, so the last column guards against an answer of true for
 * both orders.
 */
#include "settings/VersionComparison.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_VersionComparison final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ordersVersions_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("than");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<bool>("older");

        QTest::newRow("equal") << u"2.0"_s << u"2.0"_s << false << false;
        // Taken as numbers 10 is above 9; taken as characters the run would lose at once, since 1
        // comes before 9.
        QTest::newRow("digit runs by value") << u"1.10"_s << u"1.9"_s << true << false;
        QTest::newRow("longer prefix orders after") << u"1.0.0"_s << u"1.0"_s << true << false;
        QTest::newRow("major") << u"2.0"_s << u"1.99.99"_s << true << false;
        QTest::newRow("leading zeros are the same value")
            << u"1.01"_s << u"1.1"_s << false << false;
        QTest::newRow("leading zeros of a larger value") << u"1.010"_s << u"1.9"_s << true << false;
        QTest::newRow("all zeros") << u"000"_s << u"0"_s << false << false;
        QTest::newRow("v is a character, not stripped") << u"v1.0"_s << u"2.0"_s << true << false;
        QTest::newRow("v on both sides") << u"v1.10"_s << u"v1.9"_s << true << false;
        QTest::newRow("case-sensitive letters") << u"1.0b"_s << u"1.0B"_s << true << false;
        QTest::newRow("suffix after a run") << u"1.0-beta"_s << u"1.0"_s << true << false;
        QTest::newRow("digit against letter as characters")
            << u"1.a"_s << u"1.9"_s << true << false;
        QTest::newRow("empty against empty") << QString() << QString() << false << false;
        QTest::newRow("anything after empty") << u"0"_s << QString() << true << false;
        // The left run is ten times 2 to the power 64 and the right one is that power less one, so
        // a 64-bit number would wrap on the left and give the wrong order.
        QTest::newRow("beyond 64 bits")
            << u"1.184467440737095516160"_s << u"1.18446744073709551615"_s << true << false;
        QTest::newRow("huge equal runs")
            << u"99999999999999999999999999999999.1"_s << u"99999999999999999999999999999999.1"_s
            << false << false;
        QTest::newRow("huge runs differ late")
            << u"123456789012345678901234567891"_s << u"123456789012345678901234567890"_s << true
            << false;
        QTest::newRow("other decimal digits by value")
            << u"\u0661.\u0662"_s << u"1.1"_s << true << false;
    }

    void ordersVersions()
    {
        QFETCH(QString, version);
        QFETCH(QString, than);
        QFETCH(bool, newer);
        QFETCH(bool, older);
        QCOMPARE(isNewer(version, than), newer);
        QCOMPARE(isNewer(than, version), older);
    }
};

QTEST_GUILESS_MAIN(tst_VersionComparison)
#include "tst_VersionComparison.moc"
