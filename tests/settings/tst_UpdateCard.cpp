/*
 * Checks the pure functions behind the update card: the values shown for each checker state, the
 * version line and the named colours. States are built directly, so no request is sent and no
 * window is opened. The version tests replace the source behind UpdateChecker::currentVersion(),
 * which is global to the process and is therefore reset after each test and each data row.
 */
#include "settings/ApplicationVersion.h"
#include "settings/UpdateCard.h"

#include <QTest>

namespace {

// The link and the absent notes are fixed because the expectations here depend only on the state's
// kind and version.
UpdateChecker::State available(const QString &version)
{
    return UpdateChecker::State::available(
        { version, QUrl(QStringLiteral("https://example.org/download")), std::nullopt });
}

} // namespace

using namespace Qt::StringLiterals;

class tst_UpdateCard final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row for each state the tests build. The idle and up-to-date rows expect the same values,
    // so a card before its first check looks like one after a check that found nothing newer.
    void valuesPerState_data()
    {
        QTest::addColumn<UpdateChecker::State>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<StatusGlyph>("icon");
        QTest::addColumn<SystemColor>("color");
        QTest::addColumn<qreal>("tintOpacity");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("isChecking");

        QTest::newRow("idle") << UpdateChecker::State::idle() << u"Up to date"_s
                              << StatusGlyph::CheckCircle << SystemColor::Green << 0.12
                              << u"Check update"_s << false;
        // The only row with isChecking set, and the only one with the spinner.
        QTest::newRow("checking") << UpdateChecker::State::checking() << u"Checking for updates"_s
                                  << StatusGlyph::Spinner << SystemColor::Teal << 0.12
                                  << u"Checking…"_s << true;
        QTest::newRow("up to date")
            << UpdateChecker::State::upToDate() << u"Up to date"_s << StatusGlyph::CheckCircle
            << SystemColor::Green << 0.12 << u"Check update"_s << false;
        // Yellow and red are expected at opacity 0.1, green and teal at 0.12.
        QTest::newRow("available")
            << available(u"1.3"_s) << u"Update Available"_s << StatusGlyph::DownArrowCircle
            << SystemColor::Yellow << 0.1 << u"Download update"_s << false;
        QTest::newRow("failed") << UpdateChecker::State::failed() << u"Update check failed"_s
                                << StatusGlyph::ExclamationCircle << SystemColor::Red << 0.1
                                << u"Try again"_s << false;
    }
    void valuesPerState()
    {
        QFETCH(UpdateChecker::State, state);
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
        // The icon and the card's tint share one colour, so a single column serves both; giving
        // them different colours would need a column of its own.
        QCOMPARE(values.tint, color);
        QCOMPARE(values.tintOpacity, tintOpacity);
        QCOMPARE(values.buttonLabel, label);
        QCOMPARE(values.isChecking, isChecking);
    }

    // Runs after each data row too, so a version set by one row does not reach the next.
    void cleanup() { ApplicationVersion::setSource({}); }

    // Keeps a missing version apart from an empty one by means of hasVersion: missing is shown as
    // 0, giving "ver-0", while empty stays empty and gives "ver-".
    void versionText_data()
    {
        QTest::addColumn<UpdateChecker::State>("state");
        QTest::addColumn<bool>("hasVersion");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("text");

        QTest::newRow("missing version")
            << UpdateChecker::State::idle() << false << QString() << u"ver-0"_s;
        QTest::newRow("empty version")
            << UpdateChecker::State::upToDate() << true << QString() << u"ver-"_s;
        QTest::newRow("available")
            << available(u"1.3"_s) << true << u"1.2"_s << u"ver-1.2  \u2192  ver-1.3"_s;
        // The text from the feed is shown as it came: the prefix is put before "v1.3" without
        // dropping the v, which gives "ver-v1.3".
        QTest::newRow("leading v kept")
            << available(u"v1.3"_s) << true << u"1.2"_s << u"ver-1.2  \u2192  ver-v1.3"_s;
        // The fallback to 0 also applies on the left of the arrow, when a newer version is on
        // offer.
        QTest::newRow("available, missing version")
            << available(u"0.1"_s) << false << QString() << u"ver-0  \u2192  ver-0.1"_s;
        const UpdateChecker::State others[]
            = { UpdateChecker::State::idle(), UpdateChecker::State::checking(),
                  UpdateChecker::State::upToDate(), UpdateChecker::State::failed() };
        // No state but Available may add the arrow. The kind's number goes into the row name to
        // keep the four rows distinct.
        for (const UpdateChecker::State &state : others) {
            QTest::addRow("only the running version (%d)", int(state.kind()))
                << state << true << u"1.2"_s << u"ver-1.2"_s;
        }
    }
    void versionText()
    {
        QFETCH(UpdateChecker::State, state);
        QFETCH(bool, hasVersion);
        QFETCH(QString, version);
        QFETCH(QString, text);
        // Captures by value, since the source is stored and called later through currentVersion().
        // The spelled-out return type lets both returns, nullopt and a string, convert to the same
        // optional.
        ApplicationVersion::setSource([=]() -> std::optional<QString> {
            if (!hasVersion)
                return std::nullopt;
            return version;
        });
        QCOMPARE(updateVersionText(state, UpdateChecker::currentVersion()), text);
    }

    // Each colour must be valid in both appearances and differ between them, so a colour that
    // ignores the flag fails here.
    void namedColoursFollowAppearance()
    {
        for (const SystemColor color :
            { SystemColor::Green, SystemColor::Teal, SystemColor::Yellow, SystemColor::Red }) {
            QVERIFY(systemColor(color, true).isValid());
            QVERIFY(systemColor(color, false).isValid());
            QVERIFY(systemColor(color, true) != systemColor(color, false));
        }
        // Rough lower bounds only, which leave room to adjust the shades while still catching
        // swapped colours.
        QVERIFY(systemColor(SystemColor::Green, false).green() > 150);
        QVERIFY(systemColor(SystemColor::Red, false).red() > 200);
    }
};

// Runs without a GUI application, so the tests here must not create widgets.
QTEST_GUILESS_MAIN(tst_UpdateCard)
#include "tst_UpdateCard.moc"
