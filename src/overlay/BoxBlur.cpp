/*
 * Blurs by sliding sums: a window moves along a row or down a column, gaining one sample and
 * losing one at each step, so the cost per pixel does not grow with the radius. boxBlur() picks
 * the channel count from the image's depth, and blurPasses() picks a divider for the window's
 * width, then runs three rounds of rows followed by columns. Both directions overwrite the image
 * in place and therefore read from copies of the old samples. blurredOneColour() sends only the
 * alpha through boxBlur() and recolours the result from a table.
 */
#include "overlay/BoxBlur.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A pass's sum of `width` samples divided by `width`, rounded down, by a multiplication: exact
// for every sum up to 255 * `width` while 255 * `width` squared stays below 2^32.
class Divider
{
public:
    // The bound holds at this width: 255 * 4096 * 4096 is 4278190080, just below 2^32.
    static constexpr int widest = 4096;
    // The reciprocal is 2^32 / width rounded up; rounded down, exact multiples would come out one
    // too low. For width 5 it is 858993460, so a sum of 1275 gives 255 and a sum of 14 gives 2.
    explicit Divider(int width)
        : m_reciprocal(((std::uint64_t(1) << 32) + std::uint64_t(width) - 1) / std::uint64_t(width))
    {
    }
    [[nodiscard]] uchar operator()(std::uint32_t sum) const
    {
        return uchar((std::uint64_t(sum) * m_reciprocal) >> 32);
    }

private:
    std::uint64_t m_reciprocal;
};

// Stands in for Divider where the window is too wide for the multiplication to be exact; it rounds
// down in the same way.
class PlainDivider
{
public:
    explicit PlainDivider(int width)
        : m_width(std::uint32_t(width))
    {
    }
    [[nodiscard]] uchar operator()(std::uint32_t sum) const { return uchar(sum / m_width); }

private:
    std::uint32_t m_width;
};

// One pass along a row of `count` pixels of `Channels` bytes each. The row is read through
// `padded`, the samples as they were with `radius` more past either end, so that the sliding
// sum needs no bounds checks.
template<int Channels, typename Divide>
void blurRow(uchar *p, int count, int radius, bool extended, const Divide &divide,
    std::vector<std::uint32_t> &padded)
{
    const auto before = size_t(radius) * Channels;
    const auto inside = size_t(count) * Channels;
    padded.resize(inside + 2 * before);
    for (size_t i = 0; i < before; ++i) {
        const size_t c = i % Channels;
        // The index modulo Channels keeps each padding byte in its own channel. Reading the edge
        // pixels needs at least one pixel in the row, which boxBlur() ensures by refusing null
        // images.
        padded[i] = extended ? p[c] : 0;
        padded[before + inside + i] = extended ? p[inside - Channels + c] : 0;
    }
    for (size_t i = 0; i < inside; ++i)
        padded[before + i] = p[i];
    std::array<std::uint32_t, Channels> sum {};
    // Primes the sum with all but the last pixel of the first window, since the loop below adds a
    // pixel before it divides.
    for (size_t i = 0; i < 2 * before; ++i)
        sum[i % Channels] += padded[i];
    const std::uint32_t *ahead = padded.data() + 2 * before;
    const std::uint32_t *behind = padded.data();
    // With radius 1, one channel and extended edges, the row 10 20 30 is padded to 10 10 20 30 30.
    // The sum starts at 20, and the pixels become 40 / 3 = 13, 60 / 3 = 20 and 80 / 3 = 26.
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < Channels; ++c) {
            sum[size_t(c)] += *ahead++;
            *p++ = divide(sum[size_t(c)]);
            sum[size_t(c)] -= *behind++;
        }
    }
}

// One pass down all columns at once, row by row, reading the rows as they were from `rows`.
template<typename Divide>
void blurColumns(uchar *bits, int rowBytes, int stride, int h, int radius, bool extended,
    const Divide &divide, std::vector<uchar> &rows, std::vector<std::uint32_t> &sums)
{
    const auto n = size_t(rowBytes);
    rows.resize(n * size_t(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(rows.data() + size_t(y) * n, bits + qsizetype(y) * stride, n);
    // Null stands for a transparent row, which adds nothing to the sums and is skipped. The
    // clamping also covers a radius larger than the image's height.
    const auto row = [&](int y) -> const uchar * {
        if (y < 0)
            return extended ? rows.data() : nullptr;
        if (y >= h)
            return extended ? rows.data() + size_t(h - 1) * n : nullptr;
        return rows.data() + size_t(y) * n;
    };
    sums.assign(n, 0);
    std::uint32_t *sum = sums.data();
    for (int y = -radius; y < radius; ++y)
        if (const uchar *r = row(y))
            for (size_t i = 0; i < n; ++i)
                sum[i] += r[i];
    // The same add, divide, subtract order as in blurRow(), with one sum per byte of the row;
    // walking whole rows keeps memory access sequential.
    for (int y = 0; y < h; ++y) {
        if (const uchar *r = row(y + radius))
            for (size_t i = 0; i < n; ++i)
                sum[i] += r[i];
        uchar *out = bits + qsizetype(y) * stride;
        for (size_t i = 0; i < n; ++i)
            out[i] = divide(sum[i]);
        if (const uchar *r = row(y - radius))
            for (size_t i = 0; i < n; ++i)
                sum[i] -= r[i];
    }
}

template<int Channels, typename Divide>
void blurPasses(QImage &image, int radius, bool extended, const Divide &divide)
{
    const int w = image.width();
    const int h = image.height();
    const auto stride = int(image.bytesPerLine());
    // bits() detaches the image first, so other QImage copies sharing these pixels keep them
    // unblurred.
    uchar *bits = image.bits();
    // The buffers live outside the loop so that later rows and passes reuse their memory.
    std::vector<std::uint32_t> padded;
    std::vector<uchar> rows;
    std::vector<std::uint32_t> sums;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            blurRow<Channels>(bits + qsizetype(y) * stride, w, radius, extended, divide, padded);
        blurColumns(bits, w * Channels, stride, h, radius, extended, divide, rows, sums);
    }
}

template<int Channels> void blurPasses(QImage &image, int radius, bool extended)
{
    const int width = 2 * radius + 1;
    if (width <= Divider::widest)
        blurPasses<Channels>(image, radius, extended, Divider(width));
    else
        blurPasses<Channels>(image, radius, extended, PlainDivider(width));
}

} // namespace

void boxBlur(QImage &image, int radius, BlurEdge edge)
{
    if (radius < 1 || image.isNull())
        return;
    const bool extended = edge == BlurEdge::Extended;
    switch (image.depth()) {
    case 8: blurPasses<1>(image, radius, extended); break;
    case 16: blurPasses<2>(image, radius, extended); break;
    case 24: blurPasses<3>(image, radius, extended); break;
    case 32: blurPasses<4>(image, radius, extended); break;
    // Where assertions are compiled out, an image of another depth is left as it was.
    default: Q_ASSERT_X(false, "boxBlur", "not an image of 8-bit channels"); break;
    }
}

QImage blurredOneColour(const QImage &image, QRgb colour, int radius, BlurEdge edge)
{
    Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
    Q_ASSERT(qAlpha(colour) == 255);
    const int w = image.width();
    const int h = image.height();
    QImage coverage(image.size(), QImage::Format_Alpha8);
    for (int y = 0; y < h; ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        uchar *to = coverage.scanLine(y);
        for (int x = 0; x < w; ++x)
            to[x] = uchar(qAlpha(from[x]));
    }
    boxBlur(coverage, radius, edge);
    // The pixel that one paint of the colour at each coverage makes: never brighter than its
    // alpha, so a valid premultiplied value.
    std::array<QRgb, 256> premultiplied {};
    // One entry per possible coverage saves a premultiplication per pixel. White at coverage 128
    // becomes 128 in all four channels, and coverage 0 becomes fully transparent.
    for (int a = 0; a < 256; ++a)
        premultiplied[size_t(a)]
            = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), a));
    QImage blurred(image.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        const uchar *from = coverage.constScanLine(y);
        auto *to = reinterpret_cast<QRgb *>(blurred.scanLine(y));
        for (int x = 0; x < w; ++x)
            to[x] = premultiplied[from[x]];
    }
    // A newly made QImage has a ratio of 1, so the source's must be carried over for the result to
    // be drawn at the same size.
    blurred.setDevicePixelRatio(image.devicePixelRatio());
    return blurred;
}
