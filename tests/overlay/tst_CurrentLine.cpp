/*
 * Drives currentLineText with a table of player situations and compares the string it returns. A
 * row gives a track flag, a title, a lyrics kind and a line index, and text() turns these into the
 * optional track, line list and optional index that the function takes. The rows fix an order of
 * precedence: a missing track beats the lyrics state, loading beats the title, and loaded lyrics
 * beat the title even when there is no line to show. The last test covers loaded lyrics with an
 * empty list.
 */
#include "overlay/CurrentLine.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Kind = LyricsStore::State::Kind;

Q_DECLARE_METATYPE(Kind)

class tst_CurrentLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<bool>("hasTrack");
        QTest::addColumn<QString>("title");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("index"); // -1: the store gives no index
        QTest::addColumn<QString>("expected");

        const QString title = u"Night Drive"_s;
        QTest::newRow("no track, idle")
            << false << title << Kind::Idle << -1 << u"No music playing"_s;
        // Index 1 would be usable here, so the row shows that the missing track is decided before
        // the lyrics are looked at.
        QTest::newRow("no track, lyrics still loaded")
            << false << title << Kind::Loaded << 1 << u"No music playing"_s;
        QTest::newRow("no track, still loading")
            << false << title << Kind::Loading << -1 << u"No music playing"_s;
        QTest::newRow("loading") << true << title << Kind::Loading << -1
                                 << u"Loading lyrics\u2026"_s;
        QTest::newRow("before the first line")
            << true << title << Kind::Loaded << -1 << u"\u266A"_s;
        QTest::newRow("first line") << true << title << Kind::Loaded << 0 << u"First light"_s;
        QTest::newRow("empty line") << true << title << Kind::Loaded << 1 << u"\u266A"_s;
        // The characters would change if the line went through a markup renderer or QString::arg,
        // so the expected text equals the input exactly.
        QTest::newRow("markdown-looking text verbatim")
            << true << title << Kind::Loaded << 2 << u"**so** [far] _away_ `x` %1"_s;
        QTest::newRow("idle") << true << title << Kind::Idle << -1 << title;
        QTest::newRow("plain") << true << title << Kind::Plain << -1 << title;
        QTest::newRow("not found") << true << title << Kind::NotFound << -1 << title;
        QTest::newRow("failed") << true << title << Kind::Failed << -1 << title;
        QTest::newRow("empty title") << true << QString() << Kind::NotFound << -1 << QString();
        QTest::newRow("empty title, loading")
            << true << QString() << Kind::Loading << -1 << u"Loading lyrics\u2026"_s;
    }
    void text()
    {
        QFETCH(bool, hasTrack);
        QFETCH(QString, title);
        QFETCH(Kind, kind);
        QFETCH(int, index);
        QFETCH(QString, expected);

        std::optional<Track> track;
        if (hasTrack)
            track = Track { title, u"Artist"_s, u"Album"_s, 200000, std::nullopt };
        const QList<LyricLine> lines { LyricLine(12.5, u"First light"_s), LyricLine(15, QString()),
            LyricLine(20, u"**so** [far] _away_ `x` %1"_s) };
        // A negative table index becomes nullopt, so -1 is not passed on as a position.
        const std::optional<qsizetype> active
            = index < 0 ? std::nullopt : std::optional<qsizetype>(index);
        // The conditional yields a temporary list, and binding it to a const reference keeps it
        // alive until the end of the function.
        const QList<LyricLine> &shown = kind == Kind::Loaded ? lines : QList<LyricLine>();
        QCOMPARE(currentLineText(track, kind, shown, active), expected);
    }

    void loadedWithoutLines()
    {
        const Track track { u"T"_s, u"A"_s, u"B"_s, 1000, std::nullopt };
        QCOMPARE(currentLineText(track, Kind::Loaded, {}, std::nullopt), u"\u266A"_s);
    }
};

QTEST_APPLESS_MAIN(tst_CurrentLine)
#include "tst_CurrentLine.moc"
