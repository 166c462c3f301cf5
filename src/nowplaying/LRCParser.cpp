#include "nowplaying/Lyrics.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// A random (version 4) UUID from the system's generator, drawn in batches: one system call per
// 256 ids instead of one per id keeps a long parse cheap.
QUuid freshId()
{
    thread_local std::array<quint32, 4 * 256> pool;
    thread_local std::size_t next = pool.size();
    if (next == pool.size()) {
        QRandomGenerator::system()->fillRange(pool.data(), pool.size());
        next = 0;
    }
    const quint32 *w = pool.data() + next;
    next += 4;
    const auto byte = [](quint32 word, int index) { return uchar(word >> (8 * index)); };
    return QUuid(w[0], ushort(w[1]), ushort((w[1] >> 16 & 0x0fff) | 0x4000),
        uchar((byte(w[2], 0) & 0x3f) | 0x80), byte(w[2], 1), byte(w[2], 2), byte(w[2], 3),
        byte(w[3], 0), byte(w[3], 1), byte(w[3], 2), byte(w[3], 3));
}

} // namespace

LyricLine::LyricLine(double time, QString text)
    : m_id(freshId())
    , m_time(time)
    , m_text(std::move(text))
{
}

LyricsStore::State LyricsStore::State::loaded(QList<LyricLine> lines)
{
    State state(Kind::Loaded);
    state.m_lines = std::move(lines);
    return state;
}

LyricsStore::State LyricsStore::State::plain(QString text)
{
    State state(Kind::Plain);
    state.m_plain = std::move(text);
    return state;
}

namespace {

// Lyric files often end their lines with CR LF; a line feed ends a line either way, and the
// carriage return before it is not part of the line's text. A lone carriage return ends nothing.
qsizetype endOfLine(QStringView text, qsizetype from)
{
    const qsizetype feed = text.indexOf(u'\n', from);
    return feed < 0 ? text.size() : feed;
}

bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// A component written with other decimal digits than ASCII ones counts as 0.
int valueOf(QStringView digits)
{
    int value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

double timeOf(const QRegularExpressionMatch &match)
{
    const double minutes = valueOf(match.capturedView(1));
    const double seconds = valueOf(match.capturedView(2));
    double fraction = 0;
    if (match.capturedStart(3) >= 0) {
        const QStringView digits = match.capturedView(3);
        double scale = 1;
        for (qsizetype i = 0; i < digits.size(); ++i)
            scale *= 10;
        fraction = valueOf(digits) / scale;
    }
    return minutes * 60 + seconds + fraction;
}

// Text is always valid Unicode here; a lone surrogate (possible from a JSON escape) becomes
// U+FFFD, so the expression never sees malformed UTF-16 and offsets stay the same.
QString withValidSurrogates(const QString &text)
{
    QString result;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        bool bad = false;
        if (c.isHighSurrogate())
            bad = i + 1 >= size || !text[i + 1].isLowSurrogate();
        else if (c.isLowSurrogate())
            bad = i == 0 || !text[i - 1].isHighSurrogate();
        if (!bad)
            continue;
        if (result.isNull())
            result = text;
        result[i] = QChar::ReplacementCharacter;
    }
    return result.isNull() ? text : result;
}

} // namespace

QList<LyricLine> LRCParser::parse(const QString &input)
{
    const QString text = withValidSurrogates(input);
    const QRegularExpression tag(u"\\[(\\d{1,2}):(\\d{1,2})(?:[.:](\\d{1,3}))?\\]"_s,
        QRegularExpression::UseUnicodePropertiesOption);

    // No tag can hold a line feed, so one scan of the whole text finds exactly the tags of each
    // line, in order; the tags of one line share the text after its last tag.
    QList<LyricLine> lines;
    QVarLengthArray<double, 8> times;
    qsizetype lineEnd = -1;
    qsizetype textStart = 0;
    const auto flush = [&] {
        if (times.isEmpty())
            return;
        qsizetype end = lineEnd;
        if (end < text.size() && end > textStart && text[end - 1] == u'\r')
            --end;
        const QString lineText
            = trimmed(QStringView(text).sliced(textStart, end - textStart)).toString();
        for (double time : times)
            lines.emplaceBack(time, lineText);
        times.clear();
    };

    QRegularExpressionMatchIterator matches = tag.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart(0) > lineEnd) {
            flush();
            lineEnd = endOfLine(text, match.capturedStart(0));
        }
        times.append(timeOf(match));
        textStart = match.capturedEnd(0);
    }
    flush();

    std::stable_sort(lines.begin(), lines.end(),
        [](const LyricLine &a, const LyricLine &b) { return a.time() < b.time(); });
    return lines;
}
