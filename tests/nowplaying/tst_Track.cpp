/*
 * Separates two kinds of sameness between tracks: id() covers title, artist and album, while ==
 * compares the duration and cover link as well. A table of pairs states both answers side by side,
 * and a last test fixes the text of the id.
 */
#include "nowplaying/Track.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_Track final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identityAndEquality_data()
    {
        QTest::addColumn<Track>("a");
        QTest::addColumn<Track>("b");
        QTest::addColumn<bool>("sameId");
        QTest::addColumn<bool>("equal");

        const Track base { u"Song"_s, u"Band"_s, u"LP"_s, 215000, u"https://i.scdn.co/image/1"_s };
        Track otherDuration = base;
        otherDuration.durationMs = 215001;
        Track otherCover = base;
        otherCover.artworkURL = u"https://i.scdn.co/image/2"_s;
        // The cover is optional, and an absent one differs from any link but equals another absent
        // one.
        Track noCover = base;
        noCover.artworkURL.reset();
        Track trailingBlank = base;
        trailingBlank.title = u"Song "_s;
        Track otherAlbum = base;
        otherAlbum.album = u"EP"_s;

        QTest::newRow("same fields") << base << base << true << true;
        QTest::newRow("duration only") << base << otherDuration << true << false;
        QTest::newRow("cover link only") << base << otherCover << true << false;
        QTest::newRow("absent cover vs present") << noCover << base << true << false;
        QTest::newRow("both covers absent") << noCover << noCover << true << true;
        QTest::newRow("title with trailing blank") << base << trailingBlank << false << false;
        QTest::newRow("album") << base << otherAlbum << false << false;
        // Both ids read "x|y|z|LP" because a bar inside a name is left as it is. Equality compares
        // field by field and still tells the tracks apart.
        QTest::newRow("bar is not escaped") << Track { u"x|y"_s, u"z"_s, u"LP"_s }
                                            << Track { u"x"_s, u"y|z"_s, u"LP"_s } << true << false;
    }

    void identityAndEquality()
    {
        QFETCH(Track, a);
        QFETCH(Track, b);
        QFETCH(bool, sameId);
        QFETCH(bool, equal);
        QCOMPARE(a.id() == b.id(), sameId);
        QCOMPARE(a == b, equal);
    }

    void idJoinsTheThreeNamesOnly()
    {
        const Track track { u"Title"_s, u"Artist"_s, u"Album"_s, 1, u"link"_s };
        QCOMPARE(track.id(), u"Title|Artist|Album"_s);
        // Empty names keep their separators, so a default track has the id "||" and not an empty
        // one.
        QCOMPARE(Track {}.id(), u"||"_s);
    }
};

QTEST_GUILESS_MAIN(tst_Track)
#include "tst_Track.moc"
