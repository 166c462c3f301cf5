#include "nowplaying/Lyrics.h"

#include <QFile>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Expected = QList<std::pair<double, QString>>;

void compareLines(const QList<LyricLine> &lines, const Expected &expected)
{
    QCOMPARE(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QCOMPARE(lines[i].time(), expected[i].first);
        QCOMPARE(lines[i].text(), expected[i].second);
    }
}

QString fixture(const QString &name)
{
    QFile file(QStringLiteral(QUILLHAVEN_LRC_DIR) + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture");
    return QString::fromUtf8(file.readAll());
}

} // namespace

class tst_LRCParser final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Expected>("expected");

        QTest::newRow("one line") << u"[00:12.34]Hello"_s << Expected { { 12.34, u"Hello"_s } };
        QTest::newRow("no fraction") << u"[01:02]x"_s << Expected { { 62, u"x"_s } };
        QTest::newRow("single digits") << u"[1:2]x"_s << Expected { { 62, u"x"_s } };
        QTest::newRow("tenths") << u"[00:01.5]x"_s << Expected { { 1.5, u"x"_s } };
        QTest::newRow("hundredths") << u"[00:01.50]x"_s << Expected { { 1.5, u"x"_s } };
        QTest::newRow("leading zero") << u"[00:01.05]x"_s << Expected { { 1.05, u"x"_s } };
        QTest::newRow("thousandths") << u"[00:01.500]x"_s << Expected { { 1.5, u"x"_s } };
        QTest::newRow("colon fraction") << u"[00:01:25]x"_s << Expected { { 1.25, u"x"_s } };
        QTest::newRow("seconds past 59") << u"[00:75]x"_s << Expected { { 75, u"x"_s } };
        QTest::newRow("minutes past 59")
            << u"[99:59.999]x"_s << Expected { { 99 * 60 + 59.999, u"x"_s } };

        QTest::newRow("four fraction digits") << u"[00:01.2345]x"_s << Expected {};
        QTest::newRow("three minute digits") << u"[100:00]x"_s << Expected {};
        QTest::newRow("point without digits") << u"[00:10.]x"_s << Expected {};
        QTest::newRow("blank inside") << u"[ 00:10]x\n[00: 10]x"_s << Expected {};
        QTest::newRow("letters") << u"[aa:bb]x\n[ar:Someone]\n[ti:Song]"_s << Expected {};
        QTest::newRow("empty") << QString() << Expected {};
        QTest::newRow("untagged") << u"just words\nand more\n\n"_s << Expected {};

        QTest::newRow("shared text")
            << u"[00:01][00:05] Chorus "_s << Expected { { 1, u"Chorus"_s }, { 5, u"Chorus"_s } };
        QTest::newRow("text after the last tag")
            << u"[00:01]one[00:02]two"_s << Expected { { 1, u"two"_s }, { 2, u"two"_s } };
        QTest::newRow("text before the tag") << u"Intro [00:05]Go"_s << Expected { { 5, u"Go"_s } };
        QTest::newRow("tag alone") << u"[00:10]"_s << Expected { { 10, QString() } };
        QTest::newRow("trailing tag")
            << u"[00:01]a [00:02]"_s << Expected { { 1, QString() }, { 2, QString() } };
        QTest::newRow("metadata and offset ignored")
            << u"[ar:Someone]\n[offset:+500]\n[offset:-500]\nno tag\n[00:01]a"_s
            << Expected { { 1, u"a"_s } };
        QTest::newRow("word timing stays text")
            << u"[00:10.00]<00:10.00>Hi"_s << Expected { { 10, u"<00:10.00>Hi"_s } };

        QTest::newRow("sorted, equal times in text order")
            << u"[00:05]first\n[00:01]early\n[00:05][00:05]second\n[00:03]mid"_s
            << Expected { { 1, u"early"_s }, { 3, u"mid"_s }, { 5, u"first"_s }, { 5, u"second"_s },
                   { 5, u"second"_s } };

        QTest::newRow("empty pieces kept apart")
            << u"[00:01]a\n\n\n[00:02]b\n"_s << Expected { { 1, u"a"_s }, { 2, u"b"_s } };
        QTest::newRow("CR LF ends a line, its CR dropped")
            << u"[00:01]a\r\n[00:02]b\r\n"_s << Expected { { 1, u"a"_s }, { 2, u"b"_s } };
        QTest::newRow("CR LF right after the tag")
            << u"[00:01]\r\n[00:02]b"_s << Expected { { 1, QString() }, { 2, u"b"_s } };
        QTest::newRow("lone CR is not a line feed")
            << u"[00:01]a\r[00:02]b"_s << Expected { { 1, u"b"_s }, { 2, u"b"_s } };
        QTest::newRow("empty CR LF lines between")
            << u"[00:01]a\r\n\r\n\n[00:02]b"_s << Expected { { 1, u"a"_s }, { 2, u"b"_s } };

        QTest::newRow("trim: Zs and tab only")
            << u"[00:01]\u00a0\t hi\u3000\u2003\t\n[00:02] x\u000b\n[00:03]\u2028y\u200b "_s
            << Expected { { 1, u"hi"_s }, { 2, u"x\u000b"_s }, { 3, u"\u2028y\u200b"_s } };

        QTest::newRow("fullwidth digits count 0")
            << u"[\uff10\uff11:\uff10\uff12]x"_s << Expected { { 0, u"x"_s } };
        QTest::newRow("one component non-ASCII")
            << u"[01:2\uff13]a\n[00:05.\u0665]b"_s << Expected { { 5, u"b"_s }, { 60, u"a"_s } };
        QTest::newRow("digits beyond the BMP")
            << u"[\U0001D7CE\U0001D7CF:05]x"_s << Expected { { 5, u"x"_s } };
        QTest::newRow("lone surrogate in text")
            << QString(u"[00:01]a"_s + QChar(0xd800)) << Expected { { 1, u"a\ufffd"_s } };
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Expected, expected);
        compareLines(LRCParser::parse(text), expected);
    }

    // Files shaped like what lyric sites serve.
    void files_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Expected>("expected");

        // Byte-order mark, metadata header, CR LF ends.
        QTest::newRow("crlf-with-header")
            << u"crlf-with-header.lrc"_s
            << Expected { { 12.4, u"Out past the breakwater"_s },
                   { 17.05, u"the harbour lights go on"_s }, { 21.9, QString() },
                   { 22.1, u"and every boat comes home"_s } };
        const QString round = u"Round again, round again"_s;
        const QString back = u"Back to the start"_s;
        QTest::newRow("several-tags")
            << u"several-tags.lrc"_s
            << Expected { { 5, u"Verse one begins"_s }, { 10.5, round }, { 15.25, back },
                   { 65, u"Verse two begins"_s }, { 70.5, round }, { 75.25, back },
                   { 125, u"Last verse begins"_s }, { 130.5, round }, { 135.25, back } };
        QTest::newRow("word-timing")
            << u"word-timing.lrc"_s
            << Expected { { 1, u"<00:01.00>Through <00:01.40>the <00:01.70>glass"_s },
                   { 3.2, u"<00:03.20>I <00:03.45>can <00:03.80>see"_s }, { 5.6, QString() } };
        QTest::newRow("out-of-order")
            << u"out-of-order.lrc"_s
            << Expected { { 5.5, u"intro"_s }, { 10, u"first"_s }, { 20, u"second A"_s },
                   { 20, u"second B"_s }, { 30, u"third"_s } };
    }

    void files()
    {
        QFETCH(QString, file);
        QFETCH(Expected, expected);
        compareLines(LRCParser::parse(fixture(file)), expected);
    }

    void freshIdsMakeParsesUnequal()
    {
        const QString text = u"[00:01]a\n[00:02]b\n[00:02]b"_s;
        const QList<LyricLine> first = LRCParser::parse(text);
        const QList<LyricLine> second = LRCParser::parse(text);
        QCOMPARE(first.size(), 3);
        QVERIFY(first != second);
        QSet<QUuid> ids;
        for (const LyricLine &line : first + second) {
            QCOMPARE(line.id().version(), QUuid::Random);
            QCOMPARE(line.id().variant(), QUuid::DCE);
            ids.insert(line.id());
        }
        QCOMPARE(ids.size(), 6);

        const LyricLine copy = first[1];
        QVERIFY(copy == first[1]);
        QVERIFY(first[1] != first[2]);
        QCOMPARE(LyricsStore::State::loaded(first), LyricsStore::State::loaded(first));
        QVERIFY(LyricsStore::State::loaded(first) != LyricsStore::State::loaded(second));
        QVERIFY(LyricsStore::State::loaded(first) != LyricsStore::State::loaded(first.mid(1)));
    }

    void stateEquality()
    {
        using State = LyricsStore::State;
        QCOMPARE(State(), State::idle());
        QCOMPARE(State::plain(u"a"_s), State::plain(u"a"_s));
        QVERIFY(State::plain(u"a"_s) != State::plain(u"b"_s));
        QVERIFY(State::idle() != State::loading());
        QVERIFY(State::notFound() != State::failed());
        QVERIFY(State::loaded({}) != State::idle());
        QVERIFY(State::plain(QString()) != State::idle());
    }
};

QTEST_GUILESS_MAIN(tst_LRCParser)
#include "tst_LRCParser.moc"
