/*
 * Checks how a lyric line is measured and cut to the widest width the overlay shows. Rows of text
 * go through VisibleLine::measure and VisibleLine::start with both fonts of a PillPainter, and the
 * results are compared with plain QFontMetricsF figures for the same font. Lines that fit must
 * come back whole with their ordinary size. Longer ones must report the capped width and yield a
 * beginning that covers the reach and ends between characters.
 */
#include "overlay/PillPainter.h"
#include "overlay/VisibleLine.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace {

// Adds whole copies of the piece, then cuts to exactly the asked number of UTF-16 code units, not
// characters; the cut can fall inside a piece. The piece must not be empty, or the loop would
// never end.
QString repeated(const QString &piece, qsizetype length)
{
    QString text;
    while (text.size() < length)
        text += piece;
    text.truncate(length);
    return text;
}

} // namespace

class tst_VisibleLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linesThatFitMeasureAsBefore_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("note") << u"\u266A"_s;
        QTest::newRow("loading") << u"Loading lyrics\u2026"_s;
        QTest::newRow("ordinary") << u"Love *isn't* [always] on time"_s;
        QTest::newRow("just under the window")
            << u"And the lights of the city go down one by one on the way home"_s;
        // Longer than the first start that is measured, still narrower than the window.
        QTest::newRow("many code units") << repeated(u"i\u0301\u0308"_s, 150);
        QTest::newRow("accents and emoji") << u"Cafe\u0301 \U0001F3B6 d\u00E9j\u00E0 vu"_s;
    }
    void linesThatFitMeasureAsBefore()
    {
        QFETCH(QString, text);
        const PillPainter painter;
        for (const QFont &font : { painter.lineFont(), painter.artLineFont() }) {
            const QFontMetricsF metrics(font);
            // Guards the row itself: a text wider than the window in this font would belong to the
            // other test. A width equal to the maximum still counts as fitting.
            QVERIFY(metrics.horizontalAdvance(text) <= VisibleLine::maxWidth);
            QCOMPARE(VisibleLine::measure(text, font),
                QSizeF(metrics.horizontalAdvance(text), metrics.height()));
            const VisibleLine::Start start = VisibleLine::start(text, font, VisibleLine::maxWidth);
            QVERIFY(start.whole);
            QCOMPARE(start.text, text);
        }
    }

    void longLinesAreCutPastTheReach_data()
    {
        QTest::addColumn<QString>("text");
        const QString words = u"and the night goes on without an end in sight "_s;
        QTest::newRow("20,000 characters") << repeated(words, 20'000);
        QTest::newRow("100,000 characters") << repeated(words, 100'000);
        QTest::newRow("1,000,000 characters") << repeated(words, 1'000'000);
        QTest::newRow("one word") << repeated(u"la"_s, 20'000);
        QTest::newRow("wide characters") << repeated(u"\u591C\u306E\u8857 "_s, 20'000);
        // Characters of two code units, and letters with combining marks, across every cut.
        QTest::newRow("emoji") << repeated(u"\U0001F3B6"_s, 20'000);
        QTest::newRow("combining marks") << repeated(u"e\u0301a\u0308"_s, 20'000);
        // 120 code units are two full copies of the 46-unit phrase and 28 units of a third.
        QTest::newRow("just past the window") << repeated(words, 120);
    }
    void longLinesAreCutPastTheReach()
    {
        QFETCH(QString, text);
        const PillPainter painter;
        for (const QFont &font : { painter.lineFont(), painter.artLineFont() }) {
            const QFontMetricsF metrics(font);
            // The measured width is held at the maximum exactly, while start.width further down is
            // the true advance and may lie beyond it.
            QCOMPARE(VisibleLine::measure(text, font).width(), VisibleLine::maxWidth);
            QCOMPARE(VisibleLine::measure(text, font).height(), metrics.height());

            const double reach = VisibleLine::maxWidth;
            const VisibleLine::Start start = VisibleLine::start(text, font, reach);
            QVERIFY(!start.whole);
            QVERIFY(text.startsWith(start.text));
            QCOMPARE(start.width, metrics.horizontalAdvance(start.text));
            QVERIFY(start.width >= reach);
            // It ends after a whole character, and that character is the one the reach ends in.
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, start.text);
            characters.toEnd();
            QVERIFY(characters.isAtBoundary());
            // The finder needs some text after the cut: a combining mark following there would
            // show that the cut splits a character. Eight more code units give it that context, so
            // the row must be at least that much longer than its start.
            QTextBoundaryFinder inLine(
                QTextBoundaryFinder::Grapheme, text.first(start.text.size() + 8));
            inLine.setPosition(start.text.size());
            QVERIFY(inLine.isAtBoundary());
            // Without its last character the start falls short of the reach, so no shorter one
            // would do.
            characters.toPreviousBoundary();
            QVERIFY(metrics.horizontalAdvance(start.text.first(characters.position())) < reach);
        }
    }
};

QTEST_MAIN(tst_VisibleLine)
#include "tst_VisibleLine.moc"
