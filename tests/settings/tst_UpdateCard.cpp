#include "settings/UpdateCard.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_UpdateCard final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesPerState_data()
    {
        QTest::addColumn<UpdateStateKind>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<StatusGlyph>("icon");
        QTest::addColumn<SystemColor>("color");
        QTest::addColumn<qreal>("tintOpacity");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("isChecking");

        QTest::newRow("idle") << UpdateStateKind::Idle << u"Up to date"_s
                              << StatusGlyph::CheckCircle << SystemColor::Green << 0.12
                              << u"Check update"_s << false;
        QTest::newRow("checking") << UpdateStateKind::Checking << u"Checking for updates"_s
                                  << StatusGlyph::Spinner << SystemColor::Teal << 0.12
                                  << u"Checking…"_s << true;
        QTest::newRow("up to date")
            << UpdateStateKind::UpToDate << u"Up to date"_s << StatusGlyph::CheckCircle
            << SystemColor::Green << 0.12 << u"Check update"_s << false;
        QTest::newRow("available")
            << UpdateStateKind::Available << u"Update Available"_s << StatusGlyph::DownArrowCircle
            << SystemColor::Yellow << 0.1 << u"Download update"_s << false;
        QTest::newRow("failed") << UpdateStateKind::Failed << u"Update check failed"_s
                                << StatusGlyph::ExclamationCircle << SystemColor::Red << 0.1
                                << u"Try again"_s << false;
    }
    void valuesPerState()
    {
        QFETCH(UpdateStateKind, state);
        QFETCH(QString, title);
        QFETCH(StatusGlyph, icon);
        QFETCH(SystemColor, color);
        QFETCH(qreal, tintOpacity);
        QFETCH(QString, label);
        QFETCH(bool, isChecking);

        const UpdateCardValues values = updateCardValues(state);
        QCOMPARE(values.statusTitle, title);
        QCOMPARE(values.statusIcon, icon);
        QCOMPARE(values.iconColor, color);
        QCOMPARE(values.tint, color);
        QCOMPARE(values.tintOpacity, tintOpacity);
        QCOMPARE(values.buttonLabel, label);
        QCOMPARE(values.isChecking, isChecking);
    }

    void versionText_data()
    {
        QTest::addColumn<UpdateStateKind>("state");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("text");

        QTest::newRow("missing version")
            << UpdateStateKind::Idle << u"0"_s << QString() << u"ver-0"_s;
        QTest::newRow("empty version")
            << UpdateStateKind::UpToDate << QString() << QString() << u"ver-"_s;
        QTest::newRow("available")
            << UpdateStateKind::Available << u"1.2"_s << u"1.3"_s << u"ver-1.2  \u2192  ver-1.3"_s;
        QTest::newRow("leading v kept") << UpdateStateKind::Available << u"1.2"_s << u"v1.3"_s
                                        << u"ver-1.2  \u2192  ver-v1.3"_s;
        for (const UpdateStateKind state : { UpdateStateKind::Idle, UpdateStateKind::Checking,
                 UpdateStateKind::UpToDate, UpdateStateKind::Failed }) {
            QTest::addRow("no feed version outside available (%d)", int(state))
                << state << u"1.2"_s << u"1.3"_s << u"ver-1.2"_s;
        }
    }
    void versionText()
    {
        QFETCH(UpdateStateKind, state);
        QFETCH(QString, current);
        QFETCH(QString, feed);
        QFETCH(QString, text);
        QCOMPARE(updateVersionText(state, current, feed), text);
    }

    void namedColoursFollowAppearance()
    {
        for (const SystemColor color :
            { SystemColor::Green, SystemColor::Teal, SystemColor::Yellow, SystemColor::Red }) {
            QVERIFY(systemColor(color, true).isValid());
            QVERIFY(systemColor(color, false).isValid());
            QVERIFY(systemColor(color, true) != systemColor(color, false));
        }
        QVERIFY(systemColor(SystemColor::Green, false).green() > 150);
        QVERIFY(systemColor(SystemColor::Red, false).red() > 200);
    }
};

QTEST_GUILESS_MAIN(tst_UpdateCard)
#include "tst_UpdateCard.moc"
