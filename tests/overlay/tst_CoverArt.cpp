/*
 * Checks the painting of covers by drawing onto a transparent canvas and reading pixels back,
 * where alpha tells what has been painted. The crop is checked as plain geometry, while the
 * rounded corners, the grey placeholder and the enlarged cover are probed at single pixels. The
 * caption test paints in two steps, the cover and then the caption with its blurred backdrop, and
 * compares the band with the cover just above it.
 */
#include "overlay/CoverArt.h"
#include "support/TestImages.h"

#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A bright cover with detail, so that a blur and a shade both show.
QImage testCover(QSize size = { 300, 300 })
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(250, 200, 40));
    // Stripes 10 pixels wide in two colours of different brightness, repeating every 20; the
    // caption test measures how far the blur flattens them.
    for (int x = 0; x < size.width(); x += 20)
        painter.fillRect(x, 0, 10, size.height(), QColor(40, 160, 240));
    return image;
}

// The clear background matters: without the fill the pixels would be undefined, and an alpha of 0
// would prove nothing.
QImage canvas(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

class tst_CoverArt final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The source is the largest centred part of the cover with the target's shape. For 400 x 200
    // into a square that is 200 x 200, with (400 - 200) / 2 = 100 cut from each side. For 200 x
    // 200 into 19 x 20 the width is 200 * 19 / 20 = 190, which leaves 5 on each side.
    void filledSourceKeepsTheAspectAndCentres_data()
    {
        QTest::addColumn<QSizeF>("cover");
        QTest::addColumn<QSizeF>("target");
        QTest::addColumn<QRectF>("source");
        QTest::newRow("square into square")
            << QSizeF(640, 640) << QSizeF(320, 320) << QRectF(0, 0, 640, 640);
        QTest::newRow("wide into square")
            << QSizeF(400, 200) << QSizeF(20, 20) << QRectF(100, 0, 200, 200);
        QTest::newRow("square into 19 x 20")
            << QSizeF(200, 200) << QSizeF(19, 20) << QRectF(5, 0, 190, 200);
        QTest::newRow("tall into square")
            << QSizeF(100, 300) << QSizeF(50, 50) << QRectF(0, 100, 100, 100);
    }

    void filledSourceKeepsTheAspectAndCentres()
    {
        QFETCH(QSizeF, cover);
        QFETCH(QSizeF, target);
        QFETCH(QRectF, source);
        const QRectF got = CoverArt::filledSource(cover, target);
        // The tolerance allows for rounding in the divisions; the message prints the rectangle
        // that came out.
        QVERIFY2(qAbs(got.x() - source.x()) < 1e-9 && qAbs(got.y() - source.y()) < 1e-9
                && qAbs(got.width() - source.width()) < 1e-9
                && qAbs(got.height() - source.height()) < 1e-9,
            qPrintable(
                u"%1,%2 %3x%4"_s.arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    }

    void coverIsClippedAndThePlaceholderIsGrey_data()
    {
        QTest::addColumn<bool>("withCover");
        QTest::addColumn<double>("radius");
        QTest::newRow("cover, compact") << true << 4.0;
        QTest::newRow("cover, art") << true << 18.0;
        QTest::newRow("placeholder, compact") << false << 4.0;
        QTest::newRow("placeholder, art") << false << 18.0;
    }

    void coverIsClippedAndThePlaceholderIsGrey()
    {
        QFETCH(bool, withCover);
        QFETCH(double, radius);
        // A null image asks for the placeholder.
        const QImage cover = withCover ? testCover() : QImage();
        QImage image = canvas({ 340, 340 });
        QPainter painter(&image);
        const QRectF frame(10, 10, 320, 320);
        CoverArt::paintCover(painter, frame, cover, radius);
        painter.end();

        // The very corner lies outside the rounded clip; a point just inside it on the
        // diagonal lies inside.
        const int in = qCeil(radius * 0.5);
        // The frame covers 10 up to 330, so its last row and column of pixels are 329.
        for (const QPoint corner :
            { QPoint(10, 10), QPoint(329, 10), QPoint(10, 329), QPoint(329, 329) })
            QCOMPARE(qAlpha(image.pixel(corner)), 0);
        // The inset is 2 pixels for radius 4 and 9 for radius 18. The arc crosses the diagonal at
        // about 0.29 of the radius from the corner, near 1.2 and 5.3, so these points lie well
        // within it.
        QCOMPARE(qAlpha(image.pixel(10 + in, 10 + in)), 255);
        QCOMPARE(qAlpha(image.pixel(329 - in, 329 - in)), 255);
        if (!withCover)
            QCOMPARE(image.pixelColor(170, 170), QColor(28, 28, 28));
        else
            QCOMPARE(image.pixelColor(170, 170).alpha(), 255);
    }

    void hoverTurnsTheCoverAboutItsCentre()
    {
        QImage image = canvas({ 60, 60 });
        QPainter painter(&image);
        // Enlarged by 1.18, the 19 x 20 frame becomes about 22.4 x 23.6 and gains some 1.7 pixels
        // on each side. The four opaque points checked below lie in the first pixel outside the
        // frame, and the last point is far beyond the growth.
        CoverArt::paintCover(painter, QRectF(20, 20, 19, 20), QImage(), 4, 1.18, -6);
        painter.end();
        // Grown past its 19 x 20 frame on every side, still centred on it.
        QCOMPARE(qAlpha(image.pixel(29, 19)), 255);
        QCOMPARE(qAlpha(image.pixel(29, 40)), 255);
        QCOMPARE(qAlpha(image.pixel(19, 30)), 255);
        QCOMPARE(qAlpha(image.pixel(39, 30)), 255);
        QCOMPARE(qAlpha(image.pixel(29, 10)), 0);
    }

    void captionLiesOnADarkenedBlurOfTheCover()
    {
        const QImage cover = testCover();
        const QImage backdrop = CoverArt::blurredBackdrop(cover);
        QVERIFY(!backdrop.isNull());

        QImage image = canvas({ 340, 340 });
        QPainter painter(&image);
        const QRectF frame(10, 10, 320, 320);
        CoverArt::paintCover(painter, frame, cover, 18);
        CoverArt::paintCaption(painter, frame, 18, backdrop, u"An Artist"_s,
            u"A title long enough to be cut at its end, well past the cover's width"_s);
        painter.end();
        // Saved ahead of the checks on the painted caption, so the picture is there to look at
        // when one of them fails.
        saveForPeople(image, u"cover-caption.png"_s);

        // Rounded up, so that this row lies wholly inside the band even when the caption's height
        // is not a whole number.
        const int bandTop = qCeil(330 - CoverArt::captionHeight());
        QVERIFY(CoverArt::captionHeight() > 50 && CoverArt::captionHeight() < 80);
        // Left of the texts, inside the band, and the same columns just above it.
        const QRect band(22, bandTop + 4, 30, 30);
        // The same columns hold the same stripes, so the ratio of brightness measures the shade
        // and not the pattern. This area ends 10 pixels above the band.
        const QRect above(22, bandTop - 40, 30, 30);
        QVERIFY(meanLuma(image, band) < 0.8 * meanLuma(image, above));
        // Blurred: the stripes above alternate sharply; inside the band they run together.
        auto spread = [&image](int y) {
            // Gives the range of grey along 40 pixels of one row. The 300 pixel cover is drawn at
            // 320, so the stripes repeat about every 21 pixels and both colours fall within the
            // stretch.
            int lo = 255;
            int hi = 0;
            for (int x = 30; x < 70; ++x) {
                lo = qMin(lo, qGray(image.pixel(x, y)));
                hi = qMax(hi, qGray(image.pixel(x, y)));
            }
            return hi - lo;
        };
        QVERIFY(spread(bandTop + 6) < spread(bandTop - 20) / 2);
        // The band keeps the cover's rounded bottom corners.
        QCOMPARE(qAlpha(image.pixel(10, 329)), 0);
        QCOMPARE(qAlpha(image.pixel(329, 329)), 0);
        // Its top corners are square: right at the band's top edge, the full width is drawn.
        QCOMPARE(qAlpha(image.pixel(10, bandTop + 1)), 255);
    }
};

// The caption is text, and fonts need the QGuiApplication that this main sets up.
QTEST_MAIN(tst_CoverArt)
#include "tst_CoverArt.moc"
