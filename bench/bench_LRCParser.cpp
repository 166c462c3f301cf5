// Parses a 10,000-line LRC text repeatedly and reports the time per parse; then the texts a
// hostile lyric can hold (one flood of tags, very many short lines, tags in reverse order,
// near-misses), at 15 MB and at the largest body the lyrics client accepts.
#include "nowplaying/Lyrics.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Generates LRC texts in memory and times LRCParser::parse over them, printing a median for each.
// main first times an ordinary song and checks how many lines came back, then takes the generators
// in hostileCases() one by one and builds a text at two sizes. Each text goes into measure as a
// closure that returns a line count, so one timing loop serves the bare parse and the JSON
// decoding with it. Only the ordinary line count decides the exit status; the times are printed
// for a reader to judge.
struct Timing {
    double median = 0;
    double min = 0;
    double max = 0;
    // What the last run returned; the earlier runs' counts are overwritten.
    qsizetype lines = 0;
};

// Needs at least one run, since the results are indexed without a check. With an even number of
// runs the median is the upper of the two middle values: 30 runs take index 15, the 16th smallest.
Timing measure(int runs, const std::function<qsizetype()> &work)
{
    std::vector<double> millis;
    qsizetype lines = 0;
    for (int run = 0; run < runs; ++run) {
        const auto begin = std::chrono::steady_clock::now();
        lines = work();
        const auto end = std::chrono::steady_clock::now();
        millis.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    }
    std::sort(millis.begin(), millis.end());
    return { millis[millis.size() / 2], millis.front(), millis.back(), lines };
}

QString ordinaryText(int lineCount)
{
    // These header tags must yield no lines of their own: main expects exactly lineCount lines
    // back.
    QString text = u"[ti:Benchmark]\n[ar:Nobody]\n[offset:0]\n\n"_s;
    for (int i = 0; i < lineCount; ++i) {
        const int centis = i * 47; // under 100 minutes in all
        text += u"[%1:%2.%3]Line %4 of the song, with a few more words in it\n"_s
                    .arg(centis / 6000, 2, 10, QChar(u'0'))
                    .arg(centis / 100 % 60, 2, 10, QChar(u'0'))
                    .arg(centis % 100, 2, 10, QChar(u'0'))
                    .arg(i);
    }
    return text;
}

// `unit` repeated to `size` characters (whole units only).
QString repeated(const QString &unit, qsizetype size)
{
    // The division rounds down, so the text may end short of `size`: 15,000,000 over the 7
    // characters of "[00:01]" gives 2,142,857 copies, 14,999,999 characters. `unit` must not be
    // empty, or this divides by zero.
    return unit.repeated(std::max<qsizetype>(1, size / unit.size()));
}

// Every tag a different time, the latest first: the sort has all the work.
QString reversedTags(qsizetype size)
{
    QString text;
    // The loop can pass `size` by at most 10 characters, one 11-character tag line begun just
    // below it, so the text never reallocates.
    text.reserve(size + 16);
    // Counts down from [99:59.99] to [00:00.00] and then starts over, which keeps the minutes at
    // two digits. One pass is 600,000 tags or 6,600,000 characters, so longer texts repeat the
    // times.
    for (int i = 99 * 6000 + 5999; text.size() < size; i = i > 0 ? i - 1 : 99 * 6000 + 5999) {
        text += u"[%1:%2.%3]\n"_s.arg(i / 6000, 2, 10, QChar(u'0'))
                    .arg(i / 100 % 60, 2, 10, QChar(u'0'))
                    .arg(i % 100, 2, 10, QChar(u'0'));
    }
    return text;
}

// Times spread over the whole range in no order, `perLine` tags a line, each line's text its
// own.
QString scatteredTags(qsizetype size, int perLine)
{
    QString text;
    // A line of three tags is 33 characters, and one begun just below `size` ends at most 32 past
    // it.
    text.reserve(size + 32);
    // A fixed start makes the text identical in every run, so that timings can be compared.
    quint32 state = 12345;
    // Appends exactly `count` decimal digits, highest first, without a temporary string: 7 with a
    // count of 2 gives "07". Digits above `count` are dropped.
    const auto digits = [](QString &out, quint32 value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            quint32 v = value;
            for (int j = 0; j < i; ++j)
                v /= 10;
            out += QChar(u'0' + char16_t(v % 10));
        }
    };
    for (quint32 line = 0; text.size() < size; ++line) {
        for (int i = 0; i < perLine; ++i) {
            state = state * 1664525u + 1013904223u;
            // The low bits of a generator that wraps at 2^32 repeat quickly (the lowest one just
            // alternates), so eight are shifted out. The remainder lies in 0 to 599999, which is
            // [00:00.00] to [99:59.99].
            const quint32 centis = (state >> 8) % (100 * 6000);
            text += u'[';
            digits(text, centis / 6000, 2);
            text += u':';
            digits(text, centis / 100 % 60, 2);
            text += u'.';
            digits(text, centis % 100, 2);
            text += u']';
        }
        text += QChar(u'a' + char16_t(line % 26));
        text += QChar(u'a' + char16_t(line / 26 % 26));
        text += u'\n';
    }
    return text;
}

struct Case {
    const char *name;
    std::function<QString(qsizetype)> make;
};

const std::vector<Case> &hostileCases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Case> cases {
        { "flood of [00:01]", [](qsizetype n) { return repeated(u"[00:01]"_s, n); } },
        { "flood of [0:1]", [](qsizetype n) { return repeated(u"[0:1]"_s, n); } },
        { "short lines [00:01]a", [](qsizetype n) { return repeated(u"[00:01]a\n"_s, n); } },
        { "tag-only lines [0:1]", [](qsizetype n) { return repeated(u"[0:1]\n"_s, n); } },
        { "reversed times", reversedTags },
        { "scattered times", [](qsizetype n) { return scatteredTags(n, 1); } },
        { "scattered, 3 tags a line", [](qsizetype n) { return scatteredTags(n, 3); } },
        { "near misses [00:01.1234]", [](qsizetype n) { return repeated(u"[00:01.1234]"_s, n); } },
        { "open brackets", [](qsizetype n) { return repeated(u"["_s, n); } },
        { "no tags", [](qsizetype n) { return repeated(u"words and words "_s, n); } },
    };
    return cases;
}

// The main thread's whole work for a reply: the JSON document, its string, the parse.
qsizetype decodeAndParse(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A body that is not valid JSON, or lacks the field, gives an empty string here and no error;
    // the line count in the table is what would show it.
    return LRCParser::parse(document.object().value("syncedLyrics"_L1).toString()).size();
}

} // namespace

int main(int argc, char **argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    constexpr int lineCount = 10000;
    const int runs = quick ? 5 : 30;
    const int hostileRuns = quick ? 1 : 5;

    const QString text = ordinaryText(lineCount);
    const Timing ordinary = measure(runs, [&] { return LRCParser::parse(text).size(); });
    std::printf("LRCParser::parse, %d lines (%lld parsed), %d runs: median %.2f ms, min %.2f ms, "
                "max %.2f ms (target < 20 ms)\n",
        lineCount, static_cast<long long>(ordinary.lines), runs, ordinary.median, ordinary.min,
        ordinary.max);
    // Guards against timing a parse that dropped or invented lines.
    bool ok = ordinary.lines == lineCount;

    const qsizetype ceiling = LrclibAPI::maximumBodyBytes;
    std::printf("\nHostile texts, %d runs each: median parse (ns per line made); at the ceiling "
                "also the reply's JSON decoding and parse together\n",
        hostileRuns);
    std::printf("%-28s %18s %24s %24s\n", "text", "15 MB", "ceiling (chars)", "ceiling, with JSON");
    double worstAtCeiling = 0;
    for (const Case &c : hostileCases()) {
        const QString big = c.make(15'000'000);
        const Timing fifteen = measure(hostileRuns, [&] { return LRCParser::parse(big).size(); });

        QString atCeiling = c.make(ceiling);
        const Timing capped
            = measure(hostileRuns, [&] { return LRCParser::parse(atCeiling).size(); });
        const QByteArray body = QJsonDocument(
            QJsonObject { { u"syncedLyrics"_s,
                atCeiling } }).toJson(QJsonDocument::Compact);
        // The body at the ceiling holds at most that many bytes: cut the text until it fits.
        Timing withJson;
        if (body.size() <= ceiling) {
            withJson = measure(
                hostileRuns, [&] { return decodeAndParse(body); });
        } else {
            // Scales the text by the ratio of the ceiling to the body, because escaped newlines
            // and the JSON around the text take extra bytes. The multiplication must come first:
            // ceiling / body.size() alone would round to 0 and empty the text.
            atCeiling.truncate(atCeiling.size() * ceiling / body.size());
            const QByteArray fitting = QJsonDocument(
                QJsonObject { { u"syncedLyrics"_s,
                    atCeiling } }).toJson(QJsonDocument::Compact);
            withJson = measure(hostileRuns, [&] { return decodeAndParse(fitting); });
        }
        worstAtCeiling = std::max(worstAtCeiling, withJson.median);

        // Milliseconds to nanoseconds per line: 300 ms for 2,000,000 lines is 150 ns. A text that
        // makes no lines reports 0 instead of dividing by zero.
        const auto perLine
            = [](const Timing &t) { return t.lines > 0 ? t.median * 1e6 / double(t.lines) : 0.0; };
        std::printf("%-28s %9.1f ms %5.0f ns %9.1f ms %5.0f ns %9.1f ms %7lld lines\n", c.name,
            fifteen.median, perLine(fifteen), capped.median, perLine(capped), withJson.median,
            static_cast<long long>(withJson.lines));
    }
    std::printf("\nWorst reply at the ceiling of %lld bytes: %.1f ms on the main thread (target "
                "well under 100 ms)\n",
        static_cast<long long>(ceiling), worstAtCeiling);
    return ok ? 0 : 1;
}
