#include "nowplaying/Lyrics.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A random (version 4) UUID, drawn in batches from Qt's generator, which the system seeds: the
// system's own source costs a system call, far slower than a line's parse, and one per 256 ids
// still dominated a long parse.
QUuid freshId()
{
    thread_local std::array<quint32, 4 * 256> pool;
    thread_local std::size_t next = pool.size();
    if (next == pool.size()) {
        QRandomGenerator::global()->fillRange(pool.data(), pool.size());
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

// Text is always valid Unicode here; a lone surrogate (possible from a JSON escape) becomes
// U+FFFD. Works on text[from, to) in place.
void repairSurrogates(QString &text, qsizetype from, qsizetype to)
{
    QChar *c = text.data();
    for (qsizetype i = from; i < to; ++i)
        if (c[i].isHighSurrogate() && i + 1 < to && c[i + 1].isLowSurrogate())
            ++i;
        else if (c[i].isSurrogate())
            c[i] = QChar::ReplacementCharacter;
}

// One time tag, "[" minutes ":" seconds, optionally "." or ":" and a fraction, then "]". Each
// component is a run of decimal digits of any script (Unicode category Nd, so also beyond the
// BMP), of at most two, two and three digits; a longer run makes no tag. A component written
// with other digits than ASCII ones counts as 0.
struct Tag {
    qsizetype end = 0; // just after the "]"
    int minutes = 0;
    int seconds = 0;
    int fraction = 0;
    int fractionDigits = 0; // the fraction's length in code units; 0 without a fraction
};

class TagScanner
{
public:
    explicit TagScanner(QStringView text)
        : m_text(text)
    {
    }

    // The tag starting at the "[" at `open`, if one does.
    [[nodiscard]] std::optional<Tag> tagAt(qsizetype open) const
    {
        Tag tag;
        qsizetype at = open + 1;
        if (!component(at, 2, tag.minutes) || !isAt(at, u':'))
            return std::nullopt;
        ++at;
        if (!component(at, 2, tag.seconds))
            return std::nullopt;
        if (isAt(at, u'.') || isAt(at, u':')) {
            const qsizetype start = ++at;
            if (!component(at, 3, tag.fraction))
                return std::nullopt;
            tag.fractionDigits = int(at - start);
        }
        if (!isAt(at, u']'))
            return std::nullopt;
        tag.end = at + 1;
        return tag;
    }

private:
    [[nodiscard]] bool isAt(qsizetype at, char16_t c) const
    {
        return at < m_text.size() && m_text[at] == c;
    }

    // The code units of the decimal digit at `at` (1 or 2), or 0 when none is there; `ascii`
    // tells whether it is one of "0" to "9".
    [[nodiscard]] int digitAt(qsizetype at, bool &ascii) const
    {
        if (at >= m_text.size())
            return 0;
        const char16_t c = m_text[at].unicode();
        ascii = c >= u'0' && c <= u'9';
        if (ascii)
            return 1;
        if (c < 0x80)
            return 0;
        if (QChar::isHighSurrogate(c) && at + 1 < m_text.size()
            && QChar::isLowSurrogate(m_text[at + 1].unicode())) {
            const char32_t ucs4 = QChar::surrogateToUcs4(c, m_text[at + 1].unicode());
            return QChar::category(ucs4) == QChar::Number_DecimalDigit ? 2 : 0;
        }
        return QChar::category(char32_t(c)) == QChar::Number_DecimalDigit ? 1 : 0;
    }

    // A run of one to `maxDigits` digits at `at`, not followed by a further digit; moves `at`
    // past it.
    [[nodiscard]] bool component(qsizetype &at, int maxDigits, int &value) const
    {
        int digits = 0;
        bool allAscii = true;
        value = 0;
        for (;;) {
            bool ascii = false;
            const int units = digitAt(at, ascii);
            if (units == 0)
                break;
            if (++digits > maxDigits)
                return false;
            if (ascii)
                value = value * 10 + (m_text[at].unicode() - u'0');
            allAscii = allAscii && ascii;
            at += units;
        }
        if (!allAscii)
            value = 0;
        return digits > 0;
    }

    QStringView m_text;
};

// The time in thousandths of a second, exactly: it orders tags as their times do, equal keys
// are equal times, and it is under 2^23.
quint32 keyOf(const Tag &tag)
{
    quint32 fraction = quint32(tag.fraction);
    for (int i = tag.fractionDigits; i < 3; ++i)
        fraction *= 10;
    return (quint32(tag.minutes) * 60 + quint32(tag.seconds)) * 1000 + fraction;
}

// Minutes × 60 + seconds + fraction, in that order; the fraction's value over 10 to the power of
// its digits is the same number as the key's thousandths over 1000, so the same double.
double timeOf(quint32 key)
{
    return double(key / 1000) + double(key % 1000) / 1000;
}

// One tag: its time's key and where its line's text lies in the texts of all lines. The tags of
// a line with several share one text, made once, in `shared`.
struct TagEntry {
    quint32 key;
    quint32 textStart;
    quint32 textLength;
    quint32 shared;
};

constexpr quint32 notShared = std::numeric_limits<quint32>::max();

// Stable, and in linear time whatever the order of the input: a radix sort on the key's 23
// bits, 8 at a time so that every pass writes to few places at once.
void sortByKey(std::vector<TagEntry> &tags)
{
    const auto byKey = [](const TagEntry &a, const TagEntry &b) { return a.key < b.key; };
    if (std::is_sorted(tags.begin(), tags.end(), byKey))
        return;
    if (tags.size() < 256) {
        std::stable_sort(tags.begin(), tags.end(), byKey);
        return;
    }
    constexpr int bits = 8;
    constexpr quint32 mask = (1u << bits) - 1;
    std::vector<TagEntry> scratch(tags.size());
    std::array<std::size_t, std::size_t(1) << bits> offsets;
    for (int shift = 0; shift < 24; shift += bits) {
        offsets.fill(0);
        for (const TagEntry &e : tags)
            ++offsets[(e.key >> shift) & mask];
        std::size_t total = 0;
        for (std::size_t &offset : offsets)
            total += std::exchange(offset, total);
        for (const TagEntry &e : tags)
            scratch[offsets[(e.key >> shift) & mask]++] = e;
        tags.swap(scratch);
    }
}

struct SharedText {
    QString text;
    quint32 tagsLeft;
};

} // namespace

QList<LyricLine> LRCParser::parse(const QString &input)
{
    const QStringView text(input);
    const TagScanner scanner(text);

    // No tag can hold a line feed, so one scan of the whole text finds exactly the tags of each
    // line, in order; the tags of one line share the text after its last tag. The texts are
    // gathered in one place: reading them again in time order, whatever the tags' order, then
    // stays within little memory.
    std::vector<TagEntry> tags;
    // A tag takes at least five characters; room that stays unused is never touched.
    tags.reserve(std::size_t(text.size() / 5));
    QString texts;
    std::vector<SharedText> shared;
    qsizetype lineEnd = -1;
    qsizetype textStart = 0;
    std::size_t lineFirstTag = 0;
    const auto endLine = [&] {
        if (lineFirstTag == tags.size())
            return;
        qsizetype end = lineEnd;
        if (end < text.size() && end > textStart && text[end - 1] == u'\r')
            --end;
        const QStringView lineText = trimmed(text.sliced(textStart, end - textStart));
        const qsizetype start = texts.size();
        texts += lineText;
        repairSurrogates(texts, start, texts.size());
        const std::size_t count = tags.size() - lineFirstTag;
        const quint32 slot = count > 1 ? quint32(shared.size()) : notShared;
        if (count > 1)
            shared.push_back({ QString(), quint32(count) });
        for (std::size_t i = lineFirstTag; i < tags.size(); ++i)
            tags[i] = { tags[i].key, quint32(start), quint32(lineText.size()), slot };
        lineFirstTag = tags.size();
    };

    qsizetype open = 0;
    while (open < text.size()) {
        // Tags often follow each other directly.
        if (text[open] != u'[') {
            open = text.indexOf(u'[', open);
            if (open < 0)
                break;
        }
        const std::optional<Tag> tag = scanner.tagAt(open);
        if (!tag) {
            ++open;
            continue;
        }
        if (open > lineEnd) {
            endLine();
            lineEnd = endOfLine(text, open);
        }
        tags.push_back({ keyOf(*tag), 0, 0, notShared });
        textStart = open = tag->end;
    }
    endLine();

    // Texts are made in the order of the result, a shared one at its first tag and handed over
    // to its last: they then lie in memory in that order, which keeps freeing them cheap.
    sortByKey(tags);
    QList<LyricLine> lines;
    lines.reserve(qsizetype(tags.size()));
    const auto textOf = [&](const TagEntry &tag) {
        return tag.textLength == 0 ? QString() : texts.mid(tag.textStart, tag.textLength);
    };
    for (const TagEntry &tag : tags) {
        if (tag.shared == notShared) {
            lines.emplaceBack(timeOf(tag.key), textOf(tag));
            continue;
        }
        SharedText &line = shared[tag.shared];
        if (line.text.isNull())
            line.text = textOf(tag);
        if (--line.tagsLeft == 0)
            lines.emplaceBack(timeOf(tag.key), std::move(line.text));
        else
            lines.emplaceBack(timeOf(tag.key), line.text);
    }
    return lines;
}
