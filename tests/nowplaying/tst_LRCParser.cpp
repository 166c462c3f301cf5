/*
 * Holds LRCParser::parse to its rules from several sides: texts with hand-written results, files,
 * random texts judged by a second implementation in byExpression, and a long text that tests the
 * sort. Expected results are plain pairs of time and text, because the lines carry random ids that
 * no table could predict. Those ids and the equality built on them get tests of their own at the
 * end.
 */
#include "nowplaying/Lyrics.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Expected = QList<std::pair<double, QString>>;

void compareLines(const QList<LyricLine> &lines, const Expected &expected)
{
    // Sizes come first, because a mismatch returns here and keeps expected[i] in range. A failed
    // QCOMPARE leaves only this function, not the test that called it.
    QCOMPARE(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // QCOMPARE allows doubles a tiny relative difference, so 12 + 34 / 100.0 matches the
        // literal 12.34.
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

// The tag rule written as the regular expression it is, over whole text: the parser's own scan
// must find exactly what this finds.
Expected byExpression(const QString &input)
{
    QString text = input;
    // Stray surrogates become U+FFFD while proper pairs are stepped over. The expression engine
    // refuses malformed UTF-16 and would find no tags at all. One unit replaces one, so positions
    // do not shift.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    // With Unicode properties \d accepts decimal digits of any script, and {1,2} counts
    // characters, so a digit stored as a surrogate pair counts once.
    const QRegularExpression tag(u"\\[(\\d{1,2}):(\\d{1,2})(?:[.:](\\d{1,3}))?\\]"_s,
        QRegularExpression::UseUnicodePropertiesOption);
    // One digit outside ASCII makes the whole component 0: "2" followed by a fullwidth 3 is
    // neither 2 nor 23.
    const auto number = [](QStringView digits) {
        int value = 0;
        for (const QChar c : digits) {
            if (c < u'0' || c > u'9')
                return 0;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    };
    // Tab and the space separators only. A vertical tab, U+2028 and U+200B belong to other
    // categories and stay in the text.
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    Expected lines;
    QList<double> times;
    // Below every position, so the first tag opens a line even at offset 0. The flush this
    // triggers has no times yet and adds nothing.
    qsizetype lineEnd = -1;
    qsizetype textStart = 0;
    // Ends one text line: what follows its last tag is trimmed and added once for each time
    // gathered on that line.
    const auto flush = [&] {
        qsizetype end = lineEnd;
        // `end < text.size()` means that a line feed ended the line. Only then is a CR dropped; at
        // the very end of the text it stays. This comes before the trimming, so blanks ahead of
        // the CR go as well.
        if (end < text.size() && end > textStart && text[end - 1] == u'\r')
            --end;
        qsizetype begin = textStart;
        while (begin < end && blank(text[begin]))
            ++begin;
        while (end > begin && blank(text[end - 1]))
            --end;
        for (const double time : std::as_const(times))
            lines.append({ time, text.sliced(begin, end - begin) });
        times.clear();
    };
    QRegularExpressionMatchIterator matches = tag.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // The tag starts beyond the current line, so that line is complete. A tag cannot itself
        // span two lines, as the expression admits no line feed.
        if (match.capturedStart(0) > lineEnd) {
            flush();
            const qsizetype feed = text.indexOf(u'\n', match.capturedStart(0));
            lineEnd = feed < 0 ? text.size() : feed;
        }
        double fraction = 0;
        // The start is -1 when the tag has no fraction.
        if (match.capturedStart(3) >= 0) {
            double scale = 1;
            // The divisor follows the number of digits: ".5" is 5 / 10 and ".05" is 5 / 100. A
            // surrogate pair adds two to the length, but then the number is 0 and the divisor
            // makes no difference.
            for (qsizetype i = 0; i < match.capturedLength(3); ++i)
                scale *= 10;
            fraction = number(match.capturedView(3)) / scale;
        }
        times.append(double(number(match.capturedView(1))) * 60
            + double(number(match.capturedView(2))) + fraction);
        // Each further tag moves the start on, so text between two tags of a line is lost and only
        // the text after the last remains.
        textStart = match.capturedEnd(0);
    }
    // No later tag follows to close the last line. If nothing matched, this adds nothing.
    flush();
    // Stable, so lines with equal times keep the order they have in the text.
    std::stable_sort(
        lines.begin(), lines.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return lines;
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
        // 1 × 60 + 2 = 62.
        QTest::newRow("no fraction") << u"[01:02]x"_s << Expected { { 62, u"x"_s } };
        QTest::newRow("single digits") << u"[1:2]x"_s << Expected { { 62, u"x"_s } };
        QTest::newRow("tenths") << u"[00:01.5]x"_s << Expected { { 1.5, u"x"_s } };
        QTest::newRow("hundredths") << u"[00:01.50]x"_s << Expected { { 1.5, u"x"_s } };
        QTest::newRow("leading zero") << u"[00:01.05]x"_s << Expected { { 1.05, u"x"_s } };
        QTest::newRow("thousandths") << u"[00:01.500]x"_s << Expected { { 1.5, u"x"_s } };
        QTest::newRow("colon fraction") << u"[00:01:25]x"_s << Expected { { 1.25, u"x"_s } };
        // Seconds are not limited to 59; 75 is taken as it stands.
        QTest::newRow("seconds past 59") << u"[00:75]x"_s << Expected { { 75, u"x"_s } };
        QTest::newRow("minutes past 59")
            << u"[99:59.999]x"_s << Expected { { 99 * 60 + 59.999, u"x"_s } };

        // From here on come near-misses. A bracket that is not quite a tag is ordinary text, and a
        // line without a tag yields nothing, not even an empty entry.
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
        // The "a" stands between two tags and is dropped; both times share the empty rest.
        QTest::newRow("trailing tag")
            << u"[00:01]a [00:02]"_s << Expected { { 1, QString() }, { 2, QString() } };
        // An offset of +500 does not move the line: it stays at 1.
        QTest::newRow("metadata and offset ignored")
            << u"[ar:Someone]\n[offset:+500]\n[offset:-500]\nno tag\n[00:01]a"_s
            << Expected { { 1, u"a"_s } };
        QTest::newRow("word timing stays text")
            << u"[00:10.00]<00:10.00>Hi"_s << Expected { { 10, u"<00:10.00>Hi"_s } };

        // The doubled tag gives two entries for "second", and both come after "first", which
        // stands earlier in the text at the same time.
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
        // Both tags belong to one line here, so "a" and the CR lie between tags and vanish.
        QTest::newRow("lone CR is not a line feed")
            << u"[00:01]a\r[00:02]b"_s << Expected { { 1, u"b"_s }, { 2, u"b"_s } };
        QTest::newRow("empty CR LF lines between")
            << u"[00:01]a\r\n\r\n\n[00:02]b"_s << Expected { { 1, u"a"_s }, { 2, u"b"_s } };

        QTest::newRow("trim: Zs and tab only")
            << u"[00:01]\u00a0\t hi\u3000\u2003\t\n[00:02] x\u000b\n[00:03]\u2028y\u200b "_s
            << Expected { { 1, u"hi"_s }, { 2, u"x\u000b"_s }, { 3, u"\u2028y\u200b"_s } };

        QTest::newRow("fullwidth digits count 0")
            << u"[\uff10\uff11:\uff10\uff12]x"_s << Expected { { 0, u"x"_s } };
        // The seconds of the first tag count 0, leaving 1 × 60 = 60. The fraction of the second
        // counts 0 and leaves 5, which then sorts first.
        QTest::newRow("one component non-ASCII")
            << u"[01:2\uff13]a\n[00:05.\u0665]b"_s << Expected { { 5, u"b"_s }, { 60, u"a"_s } };
        // Each minute digit takes two UTF-16 units, yet the pair counts as two digits and the tag
        // is accepted: 0 × 60 + 5 = 5.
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
        // Each of these texts is expected three times, a minute apart: 10.5, 70.5 and 130.5 for
        // the first.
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
        // Two lines share the time 20 and have to keep their order from the file, A before B.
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

    // Random texts of the characters that matter to a tag, many of them near-misses.
    void findsWhatTheTagExpressionFinds()
    {
        // The pieces 0xd835 and 0xdfcf are two halves of one digit: drawn in that order side by
        // side they form U+1D7CF, otherwise they are stray surrogates.
        const QStringList pieces { u"["_s, u"]"_s, u":"_s, u"."_s, u"0"_s, u"1"_s, u"5"_s, u"9"_s,
            u"00"_s, u"[00:"_s, u"[1:2"_s, u"]x"_s, u"\uff11"_s, u"\U0001D7CF"_s,
            QString(QChar(0xd835)), QString(QChar(0xdfcf)), u"\n"_s, u"\r"_s, u"\r\n"_s, u" "_s,
            u"\t"_s, u"\u00a0"_s, u"a"_s, u"\u0660"_s };
        // A fixed seed gives the same texts on every run, so a failure can be repeated.
        QRandomGenerator random(20240613);
        for (int round = 0; round < 8000; ++round) {
            QString text;
            // The upper bound is exclusive: 1 to 39 pieces.
            const int count = int(random.bounded(1, 40));
            for (int i = 0; i < count; ++i)
                text += pieces[random.bounded(qsizetype(pieces.size()))];
            const QList<LyricLine> lines = LRCParser::parse(text);
            const Expected expected = byExpression(text);
            // Compared here and not through compareLines, so that the first mismatch ends the test
            // instead of only that call.
            QCOMPARE(lines.size(), expected.size());
            for (qsizetype i = 0; i < lines.size(); ++i) {
                QCOMPARE(lines[i].time(), expected[i].first);
                QCOMPARE(lines[i].text(), expected[i].second);
            }
        }
    }

    // In time order whatever the order in the text, equal times in text order; long enough for
    // the parser's sort of many tags.
    void sortsManyTagsStably()
    {
        QString text;
        Expected expected;
        QRandomGenerator random(7);
        for (int i = 0; i < 5000; ++i) {
            // 5000 lines share 3000 possible times below 30 seconds, so equal times are certain to
            // occur.
            const int centis = int(random.bounded(0, 3000));
            const QString tag = u"[%1:%2.%3]"_s.arg(centis / 6000)
                                    .arg(centis / 100 % 60, 2, 10, QChar(u'0'))
                                    .arg(centis % 100, 2, 10, QChar(u'0'));
            // One or two copies of the tag, as the upper bound is exclusive.
            const int tags = int(random.bounded(1, 3));
            text += tag.repeated(tags) + QString::number(i) + u'\n';
            // A value of 1234 gives 0 + 12 + 0.34. The line's number is its text, so swapped lines
            // of equal time would show.
            for (int t = 0; t < tags; ++t)
                expected.append({ centis / 6000 * 60 + centis / 100 % 60 + centis % 100 / 100.0,
                    QString::number(i) });
        }
        std::stable_sort(expected.begin(), expected.end(),
            [](const auto &a, const auto &b) { return a.first < b.first; });
        compareLines(LRCParser::parse(text), expected);
    }

    void freshIdsMakeParsesUnequal()
    {
        // The last two lines are alike in time and text, so only their ids can tell them apart.
        const QString text = u"[00:01]a\n[00:02]b\n[00:02]b"_s;
        const QList<LyricLine> first = LRCParser::parse(text);
        const QList<LyricLine> second = LRCParser::parse(text);
        QCOMPARE(first.size(), 3);
        // The same text parsed twice gives unequal lists, because ids take part in the comparison.
        QVERIFY(first != second);
        QSet<QUuid> ids;
        for (const LyricLine &line : first + second) {
            QCOMPARE(line.id().version(), QUuid::Random);
            QCOMPARE(line.id().variant(), QUuid::DCE);
            ids.insert(line.id());
        }
        // Three lines from each parse: no id is repeated within a parse or between the two.
        QCOMPARE(ids.size(), 6);

        // A copy keeps its id and so stays equal to its source, unlike the twin on the next line.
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
        // An empty payload does not make a state idle: the kind counts by itself, here and for an
        // empty plain text.
        QVERIFY(State::loaded({}) != State::idle());
        QVERIFY(State::plain(QString()) != State::idle());
    }
};

QTEST_GUILESS_MAIN(tst_LRCParser)
#include "tst_LRCParser.moc"
