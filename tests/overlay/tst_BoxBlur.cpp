/*
 * Checks the fast box blur against a slow one that is simple enough to verify by reading. The
 * first test runs both over noise in three pixel formats and demands equal images. The second
 * takes boxBlur() itself as the reference for blurredOneColour(), the shortcut for text in one
 * colour, and allows a difference of one level. A change in rounding or in the order of passes
 * must therefore be made in boxBlur() and plainBoxBlur() alike.
 */
#include "overlay/BoxBlur.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The blur at its plainest: each channel of each row and then each column alone, through a
// copy of the samples, bounds checked, a division per sample.
void plainBoxBlur(QImage &image, int radius, BlurEdge edge)
{
    // Bytes per pixel: 1, 3 or 4 for the formats used here. Each byte is blurred as a channel of
    // its own, so formats that pack channels into fewer bits would not work.
    const int channels = image.depth() / 8;
    // Lines are padded to a multiple of 4 bytes: 5 pixels of RGB888 take 15 bytes but have a
    // stride of 16.
    const auto stride = int(image.bytesPerLine());
    uchar *bits = image.bits();
    std::vector<int> line;
    // Serves rows and columns alike: `step` is the distance in bytes between neighbouring samples,
    // the pixel size along a row and the stride down a column. The copy is needed because results
    // overwrite samples that the sum has yet to subtract.
    auto blurLine = [&](uchar *p, int count, int step) {
        line.assign(size_t(count), 0);
        for (int i = 0; i < count; ++i)
            line[size_t(i)] = p[i * step];
        // Beyond the ends, an extended edge repeats the nearest sample and a transparent one
        // counts as 0.
        auto at = [&](int i) {
            if (i < 0 || i >= count)
                return edge == BlurEdge::Extended ? line[i < 0 ? 0 : size_t(count - 1)] : 0;
            return line[size_t(i)];
        };
        // Starts one sample short of a full box, as the loop adds the last one before dividing.
        // With radius 1 and a transparent edge, 30, 60, 90 starts at 0 + 30; the sums are then 90,
        // 180 and 150, and the results 30, 60 and 50. An extended edge gives 40, 60 and 80.
        int sum = 0;
        for (int i = -radius; i < radius; ++i)
            sum += at(i);
        for (int i = 0; i < count; ++i) {
            sum += at(i + radius);
            p[i * step] = uchar(sum / (2 * radius + 1));
            sum -= at(i - radius);
        }
    };
    // Each division rounds down, so the order of rows and columns within a pass can affect the
    // last bit.
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < image.height(); ++y)
            for (int c = 0; c < channels; ++c)
                blurLine(bits + y * stride + c, image.width(), channels);
        for (int x = 0; x < image.width(); ++x)
            for (int c = 0; c < channels; ++c)
                blurLine(bits + x * channels + c, image.height(), stride);
    }
}

QImage noise(const QSize &size, QImage::Format format, bool opaque)
{
    QImage image(size, format);
    // Seeded from the size, so a failing row fails again with the same bytes.
    QRandomGenerator random(size.width() * 31 + size.height());
    for (int y = 0; y < image.height(); ++y) {
        uchar *row = image.scanLine(y);
        // Opaque noise is no noise: every byte is 255, which brings the box sums to their maximum.
        for (qsizetype i = 0; i < image.bytesPerLine(); ++i)
            row[i] = opaque ? 255 : uchar(random.bounded(256));
    }
    return image;
}

// A line of text in one colour, drawn as the pill draws its lines before blurring them.
QImage text(QRgb colour, qreal dpr)
{
    QFont font;
    font.setPixelSize(15);
    font.setWeight(QFont::Medium);
    const QString line = u"Hold the line, and every gyre we kept"_s;
    const QFontMetricsF metrics(font);
    // Room for the blur: three passes of radius 3 reach 9 pixels. At scale 2, radius 6 reaches 18
    // of the 24 pixels that the scaled margin gives.
    const int margin = 12;
    const QSizeF textSize(metrics.horizontalAdvance(line), metrics.height());
    QImage image(QSize(int(std::ceil(textSize.width())) + 2 * margin,
                     int(std::ceil(textSize.height())) + 2 * margin)
            * dpr,
        QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before text is drawn over it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(dpr, dpr);
    p.setFont(font);
    p.setPen(QColor(colour));
    p.drawText(QRectF(QPointF(margin, margin), textSize), Qt::AlignLeft | Qt::AlignVCenter, line);
    return image;
}

} // namespace

class tst_BoxBlur : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The sliding sums and their divisions give what the plainest blur gives, to the bit: at
    // the edges, in images narrower than the box, and at the largest sums.
    void matchesPlainBlur_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("radius");
        QTest::addColumn<BlurEdge>("edge");
        const std::pair<const char *, QImage::Format> formats[]
            = { { "alpha", QImage::Format_Alpha8 }, { "rgb", QImage::Format_RGB888 },
                  { "argb", QImage::Format_ARGB32_Premultiplied } };
        for (const auto &[name, format] : formats) {
            // With radius 12 the box is 25 samples wide, more than the two smaller sizes have in
            // either direction.
            for (const QSize size : { QSize(1, 1), QSize(5, 3), QSize(97, 31) }) {
                for (const int radius : { 1, 3, 12 }) {
                    const QByteArray row = QByteArray(name) + ' ' + QByteArray::number(size.width())
                        + 'x' + QByteArray::number(size.height()) + ", radius "
                        + QByteArray::number(radius);
                    QTest::newRow(row + ", transparent edge")
                        << noise(size, format, false) << radius << BlurEdge::Transparent;
                    QTest::newRow(row + ", extended edge")
                        << noise(size, format, false) << radius << BlurEdge::Extended;
                }
            }
        }
        // A box of 81 samples at 255 each sums to 20655, and 20655 / 81 must give exactly 255
        // again.
        QTest::newRow("opaque, extended edge, radius 40")
            << noise(QSize(130, 20), QImage::Format_ARGB32_Premultiplied, true) << 40
            << BlurEdge::Extended;
        QTest::newRow("opaque, transparent edge, radius 40")
            << noise(QSize(130, 20), QImage::Format_Alpha8, true) << 40 << BlurEdge::Transparent;
    }
    void matchesPlainBlur()
    {
        QFETCH(QImage, image);
        QFETCH(int, radius);
        QFETCH(BlurEdge, edge);
        // Both blurs work in place, so each needs its own copy of the input.
        QImage expected = image.copy();
        plainBoxBlur(expected, radius, edge);
        boxBlur(image, radius, edge);
        QCOMPARE(image, expected);
    }

    // Light text in one colour blurred through its coverage alone: within a level of blurring
    // every channel, and still premultiplied.
    void oneColourMatchesEveryChannel_data()
    {
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<int>("radius");
        QTest::newRow("light grey") << qRgb(245, 245, 245) << 1.0 << 3;
        QTest::newRow("light grey, scale 2") << qRgb(245, 245, 245) << 2.0 << 6;
        QTest::newRow("white, scale 1.5") << qRgb(255, 255, 255) << 1.5 << 4;
        QTest::newRow("lightest blue, scale 2") << qRgb(235, 240, 255) << 2.0 << 6;
    }
    void oneColourMatchesEveryChannel()
    {
        QFETCH(QRgb, colour);
        QFETCH(qreal, dpr);
        QFETCH(int, radius);
        const QImage sharp = text(colour, dpr);
        QImage expected = sharp.copy();
        boxBlur(expected, radius, BlurEdge::Transparent);
        const QImage blurred = blurredOneColour(sharp, colour, radius, BlurEdge::Transparent);
        QCOMPARE(blurred.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(blurred.size(), sharp.size());
        int largest = 0;
        int spread = 0;
        for (int y = 0; y < blurred.height(); ++y) {
            for (int x = 0; x < blurred.width(); ++x) {
                const QRgb p = blurred.pixel(x, y);
                const QRgb q = expected.pixel(x, y);
                // In premultiplied pixels no colour may exceed its alpha. Rounding the colour up
                // separately could break that.
                QVERIFY(qRed(p) <= qAlpha(p) && qGreen(p) <= qAlpha(p) && qBlue(p) <= qAlpha(p));
                largest = std::max(
                    { largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
                // Counts the pixels that were empty before and are covered now. If no text had
                // been drawn, both images would be blank and agree; the demand for more than 100
                // rules that out.
                spread += qAlpha(p) > 0 && qAlpha(sharp.pixel(x, y)) == 0;
            }
        }
        QVERIFY2(largest <= 1, QByteArray::number(largest).constData());
        QVERIFY(spread > 100);
    }
};

// Drawing text needs a QGuiApplication, which the guiless main would not create.
QTEST_MAIN(tst_BoxBlur)
#include "tst_BoxBlur.moc"
