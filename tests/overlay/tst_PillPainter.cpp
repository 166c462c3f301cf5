#include "overlay/BoxBlur.h"
#include "overlay/CoverArt.h"
#include "overlay/PillPainter.h"
#include "overlay/VisibleLine.h"
#include "support/LongText.h"
#include "support/TestImages.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int viewWidth = 640;

struct Rendered {
    QImage image;
    PillLayout layout;
};

Rendered render(const QString &name, bool minimized, bool hovered, const QString &text,
    double transitionSeconds = -1)
{
    PillPainter painter;
    const QFontMetricsF metrics(painter.lineFont());
    PillLayoutInput in;
    in.isMinimized = minimized;
    in.hovered = hovered;
    in.lineSize = QSizeF(metrics.horizontalAdvance(text), metrics.height());
    PillAnimator animator;
    if (transitionSeconds >= 0) {
        PillLayoutInput before = in;
        before.lineSize.setWidth(metrics.horizontalAdvance(u"Before"_s));
        animator.setTarget(layoutPill(before), u"Before"_s, nullptr);
        animator.setTarget(layoutPill(in), text, &PillSprings::morph);
        animator.advance(transitionSeconds);
    } else {
        animator.setTarget(layoutPill(in), text, nullptr);
    }

    QImage image(viewWidth, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        painter.paint(p, viewWidth, animator.frame());
    }
    saveForPeople(image, u"pill-"_s + name + u".png"_s);
    return { image, animator.frame().layout };
}

int alphaAt(const QImage &image, double x, double y)
{
    return qAlpha(image.pixel(int(x), int(y)));
}

bool isOpaqueBlack(const QImage &image, double x, double y)
{
    return image.pixel(int(x), int(y)) == qRgba(0, 0, 0, 255);
}

// Light pixels of the line's text inside its frame.
int brightPixels(const QImage &image, const QRectF &frame)
{
    int count = 0;
    const QRect r = frame.toAlignedRect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            if (qRed(image.pixel(x, y)) > 160)
                ++count;
    }
    return count;
}

// The most any 8-bit channel differs between the images.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest
                = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
        }
    }
    return largest;
}

// The line as it was drawn when all of it was laid out: its whole text in the line's frame,
// or while it blurs in, an image of all of it and its blurred copy.
void paintWholeLine(QPainter &p, const PillLineLayer &line, const QString &text, const QFont &font)
{
    const QColor colour = QColor::fromRgbF(0.96f, 0.96f, 0.96f);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    p.setFont(font);
    p.setPen(colour);
    if (line.phase == 1) {
        p.drawText(line.frame, flags, text);
        return;
    }
    const qreal dpr = p.device()->devicePixelRatioF();
    const int margin = 12;
    const QFontMetricsF metrics(font);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    QImage sharp(QSize(int(std::ceil(textSize.width())) + 2 * margin,
                     int(std::ceil(textSize.height())) + 2 * margin)
            * dpr,
        QImage::Format_ARGB32_Premultiplied);
    sharp.fill(Qt::transparent);
    {
        QPainter i(&sharp);
        i.scale(dpr, dpr);
        i.setFont(font);
        i.setPen(colour);
        i.drawText(QRectF(QPointF(margin, margin), textSize), flags, text);
    }
    QImage blurred = sharp.copy();
    boxBlur(blurred, std::max(1, int(6 * dpr) / 2), BlurEdge::Transparent);
    sharp.setDevicePixelRatio(dpr);
    blurred.setDevicePixelRatio(dpr);
    const double scale = 0.8 + 0.2 * line.phase;
    p.save();
    p.translate(line.frame.center());
    p.scale(scale, scale);
    const QPointF topLeft(-line.frame.width() / 2 - margin, -line.frame.height() / 2 - margin);
    // The two over each other first, then moved into place at once.
    QImage mixed(sharp.size(), QImage::Format_ARGB32_Premultiplied);
    mixed.setDevicePixelRatio(dpr);
    mixed.fill(Qt::transparent);
    {
        QPainter m(&mixed);
        m.setOpacity(line.phase * line.phase);
        m.drawImage(0, 0, sharp);
        m.setOpacity(line.phase * (1 - line.phase));
        m.drawImage(0, 0, blurred);
    }
    p.drawImage(topLeft, mixed);
    p.restore();
}

// How a frame of the kept-parts test looks: its line sets the pill's width.
struct Look {
    QString text = u"Hold the line"_s;
    // Added to the painter's transform, in view coordinates.
    QPointF offset;
    int cover = 0;
    bool coverHovered = false;
    bool minimized = false;
};

PillFrame frameFor(const Look &look, const QFont &font)
{
    PillLayoutInput in;
    in.lineSize = VisibleLine::measure(look.text, font);
    in.coverHovered = look.coverHovered;
    in.isMinimized = look.minimized;
    PillAnimator animator;
    animator.setTarget(layoutPill(in), look.text, nullptr);
    return animator.frame();
}

} // namespace

Q_DECLARE_METATYPE(Look)

class tst_PillPainter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compact()
    {
        const Rendered r = render(u"compact"_s, false, false, u"Hold the line"_s);
        const double left = (viewWidth - 272) / 2.0;
        const double bottom = r.layout.size.height();
        QVERIFY(isOpaqueBlack(r.image, 320, 12)); // the body between cover and glyph
        QVERIFY(isOpaqueBlack(r.image, left + 10, bottom - 14)); // body edge, above the corner
        QCOMPARE(alphaAt(r.image, left + 2, 20), 0); // outside beside the left flare
        QCOMPARE(alphaAt(r.image, left + 270, 20), 0);
        QVERIFY(alphaAt(r.image, left + 6, 0) > 200); // the flare reaches the top edge
        QCOMPARE(alphaAt(r.image, left + 8.5, bottom - 0.5), 0); // rounded bottom corner
        // No shadow while the pointer is away.
        QCOMPARE(alphaAt(r.image, 320, bottom + 6), 0);
        QCOMPARE(alphaAt(r.image, left - 6, 30), 0);
        QVERIFY(brightPixels(r.image, r.layout.line->translated(left, 0)) > 20);
    }

    void minimized()
    {
        const Rendered r = render(u"minimised"_s, true, false, u"Hold the line"_s);
        QCOMPARE(r.layout.size, QSizeF(272, 33));
        QVERIFY(isOpaqueBlack(r.image, 320, 28));
        QCOMPARE(alphaAt(r.image, 320, 36), 0);
        // No line drawn anywhere in the body.
        QCOMPARE(brightPixels(r.image, QRectF(184, 0, 272, 33)), 0);
    }

    void hovered()
    {
        const Rendered r = render(u"hovered"_s, false, true, u"Hold the line"_s);
        const double scale = 1.03;
        const double left = 320 - 136 * scale;
        const double bottom = r.layout.size.height() * scale;
        QVERIFY(isOpaqueBlack(r.image, 320, bottom - 2)); // grown downwards
        QVERIFY(isOpaqueBlack(r.image, left + 10 * scale, 30));
        // The shadow under and beside the body, black and translucent.
        const QRgb below = r.image.pixel(320, int(bottom + 8));
        QVERIFY(qAlpha(below) > 10 && qAlpha(below) < 200);
        QCOMPARE(qRed(below), 0);
        QVERIFY(alphaAt(r.image, left - 4, 40) > 5);
        QVERIFY(alphaAt(r.image, 320, bottom + 60) < 3);
        // The grabber's faint handle.
        const QRectF handle = r.layout.grabber->translated(184, 0);
        const QPointF centre(
            (320 + (handle.center().x() - 320) * scale), handle.center().y() * scale);
        const QRgb grabber = r.image.pixel(centre.toPoint());
        QVERIFY(qRed(grabber) > 20 && qRed(grabber) < 80);
    }

    void longLineWidensThePill()
    {
        const QString text = u"A line that goes on far longer than the pill is wide at rest"_s;
        const Rendered r = render(u"long-line"_s, false, false, text);
        QVERIFY(r.layout.size.width() > 272);
        const double left = (viewWidth - r.layout.size.width()) / 2;
        QVERIFY(isOpaqueBlack(r.image, left + 10, 20));
        QVERIFY(brightPixels(r.image, r.layout.line->translated(left, 0)) > 40);
    }

    void lineChangeBlursBoth()
    {
        const Rendered r = render(u"line-change"_s, false, false, u"After"_s, 0.06);
        QVERIFY(isOpaqueBlack(r.image, 320, 12));
        // Both lines are translucent halfway: no fully lit text pixel, but some light.
        const QRectF line = QRectF(184, 30, 272, 24);
        int lit = 0;
        int glowing = 0;
        const QRect area = line.toAlignedRect();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                lit += qRed(r.image.pixel(x, y)) > 240;
                glowing += qRed(r.image.pixel(x, y)) > 40;
            }
        }
        QCOMPARE(lit, 0);
        QVERIFY(glowing > 20);
    }

    // The pill's fill and the cover are drawn from images kept while paint after paint draws
    // them alike; whatever changed, a paint shows what a painter that kept nothing paints.
    void keptPartsShowTheFrameAsPainted_data()
    {
        QTest::addColumn<Look>("before");
        QTest::addColumn<Look>("after");
        QTest::addColumn<qreal>("dpr");
        const Look compact;
        Look wider;
        wider.text = u"A line that goes on far longer than the pill is wide at rest"_s;
        Look halfPixel;
        halfPixel.offset = QPointF(0.5, 0.25);
        Look wholePixel;
        wholePixel.offset = QPointF(3, 1);
        Look otherCover;
        otherCover.cover = 1;
        // As wide and in the same place, only shorter.
        Look minimized;
        minimized.minimized = true;
        Look turned;
        turned.coverHovered = true;
        for (const qreal dpr : { 1.0, 2.0 }) {
            const QByteArray scale = dpr == 1 ? "" : ", scale 2";
            QTest::newRow("same frame" + scale) << compact << compact << dpr;
            QTest::newRow("pill widened" + scale) << compact << wider << dpr;
            QTest::newRow("pill minimised" + scale) << compact << minimized << dpr;
            QTest::newRow("moved by part of a pixel" + scale) << compact << halfPixel << dpr;
            QTest::newRow("moved by whole pixels" + scale) << compact << wholePixel << dpr;
        }
        QTest::newRow("another cover") << compact << otherCover << 1.0;
        QTest::newRow("cover turned under the pointer") << compact << turned << 1.0;
        QTest::newRow("cover turned back") << turned << compact << 1.0;
    }
    void keptPartsShowTheFrameAsPainted()
    {
        QFETCH(Look, before);
        QFETCH(Look, after);
        QFETCH(qreal, dpr);
        const CoverArt::Artwork covers[] = {
            CoverArt::Artwork::of(
                gradientImage({ 64, 64 }, QColor(230, 120, 40), QColor(120, 30, 140))),
            CoverArt::Artwork::of(
                gradientImage({ 64, 64 }, QColor(40, 200, 230), QColor(20, 60, 30))),
        };
        PillPainter kept;
        auto blank = [dpr] {
            QImage image(QSize(viewWidth, 120) * dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            return image;
        };
        // Over `image`, within `exposed` in view coordinates when that is not empty, cleared
        // first as a window's repaint is.
        auto paint = [&](PillPainter &painter, QImage &image, const Look &look,
                         const QRectF &exposed = {}) {
            const PillFrame frame = frameFor(look, painter.lineFont());
            PillScene scene;
            scene.cover = covers[look.cover];
            QPainter p(&image);
            p.translate(look.offset);
            if (!exposed.isEmpty()) {
                p.setClipRect(exposed);
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.fillRect(exposed, Qt::transparent);
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
            painter.paint(p, viewWidth, frame, scene, exposed);
        };
        auto expected = [&](const Look &look) {
            PillPainter fresh;
            QImage image = blank();
            paint(fresh, image, look);
            return image;
        };
        // Kept for people to look at where they differ.
        auto matches = [&](const QImage &painted, const QImage &wanted, const char *when) {
            if (largestDifference(painted, wanted) <= 1)
                return true;
            const QString name = u"pill-kept-"_s
                + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + u'-'
                + QString::fromLatin1(when).replace(u' ', u'-');
            saveForPeople(painted, name + u".png"_s);
            saveForPeople(wanted, name + u"-expected.png"_s);
            return false;
        };

        // Twice alike: the second paint draws from the kept images.
        for (const char *when : { "before, first paint", "before, from kept images" }) {
            QImage image = blank();
            paint(kept, image, before);
            QVERIFY2(matches(image, expected(before), when), when);
        }
        const QImage wanted = expected(after);
        for (const char *when : { "after, first paint", "after, second paint" }) {
            QImage image = blank();
            paint(kept, image, after);
            QVERIFY2(matches(image, wanted, when), when);
        }
        // A repaint of the left half of the pill, reaching its edges and the cover.
        const PillFrame frame = frameFor(after, kept.lineFont());
        const QRectF half = pillToView(viewWidth, frame.layout)
                                .mapRect(QRectF(QPointF(-2, 4), frame.layout.size * 0.5));
        QImage image = wanted;
        paint(kept, image, after, half.toAlignedRect());
        QVERIFY2(matches(image, wanted, "after, part repainted"), "after, part repainted");
    }

    // A line far wider than the window shows as if all of it were laid out and drawn, though
    // only what the window can show is.
    void longLineShowsWhatTheWindowShows_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("phase");
        QTest::addColumn<bool>("artExpanded");
        QTest::addColumn<qreal>("dpr");
        for (const int length : { 20'000, 100'000, 1'000'000 }) {
            const QByteArray name = QByteArray::number(length) + " characters";
            QTest::newRow(name + ", steady") << length << 1.0 << false << 1.0;
            QTest::newRow(name + ", blurring in") << length << 0.3 << false << 1.0;
            QTest::newRow(name + ", art state") << length << 1.0 << true << 1.0;
        }
        // The ends of the crossfade, where an image too faint to change a pixel is left out.
        QTest::newRow("20000 characters, all but transparent") << 20'000 << 0.0015 << false << 1.0;
        QTest::newRow("20000 characters, all but sharp") << 20'000 << 0.9985 << false << 1.0;
        QTest::newRow("100000 characters, steady, scale 2") << 100'000 << 1.0 << false << 2.0;
        QTest::newRow("1000000 characters, blurring in, scale 2")
            << 1'000'000 << 0.05 << false << 2.0;
        QTest::newRow("1000000 characters, art state blurring in, scale 2")
            << 1'000'000 << 0.5 << true << 2.0;
    }
    void longLineShowsWhatTheWindowShows()
    {
        QFETCH(int, length);
        QFETCH(double, phase);
        QFETCH(bool, artExpanded);
        QFETCH(qreal, dpr);
        const QString text = longText(length);
        PillPainter painter;
        PillLayoutInput in;
        in.isArtExpanded = artExpanded;
        in.lineSize = VisibleLine::measure(text, painter.lineFont());
        in.artLineSize = VisibleLine::measure(text, painter.artLineFont());
        in.artContentSize = artContentSize(in.artLineSize.height());
        PillAnimator animator;
        animator.setTarget(layoutPill(in), text, nullptr);
        PillFrame frame = animator.frame();
        QCOMPARE(frame.layout.size.width(),
            artExpanded ? PillMetrics::artContentWidth : VisibleLine::maxWidth + 40);
        QList<PillLineLayer> &lines = artExpanded ? frame.artLines : frame.lines;
        QCOMPARE(lines.size(), 1);
        lines.first().phase = phase;

        auto blank = [dpr] {
            QImage image(QSize(viewWidth, 420) * dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            return image;
        };
        QImage painted = blank();
        {
            QPainter p(&painted);
            painter.paint(p, viewWidth, frame);
        }
        // Everything else as painted, and the line drawn whole over it: nothing else is drawn
        // where the line is. Past the first few thousand characters a line is far outside any
        // window.
        const PillLineLayer line = lines.takeFirst();
        QImage expected = blank();
        {
            QPainter p(&expected);
            painter.paint(p, viewWidth, frame);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setTransform(pillToView(viewWidth, frame.layout));
            const QString drawn = text.first(4000);
            if (artExpanded) {
                const QFontMetricsF metrics(painter.artLineFont());
                paintWholeLine(p, line,
                    metrics.elidedText(drawn, Qt::ElideRight, frame.layout.art.anchor.width()),
                    painter.artLineFont());
            } else {
                paintWholeLine(p, line, drawn, painter.lineFont());
            }
        }
        saveForPeople(painted,
            u"pill-long-line-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')
                + u".png"_s);
        QVERIFY(largestDifference(painted, expected) <= 1);

        // Not nothing on either unless all but transparent: the line shows, a compact one from edge
        // to edge (scaled down, its start may move in; the rest still reaches the far edge).
        const QRect rows = QTransform::fromScale(dpr, dpr)
                               .mapRect(pillToView(viewWidth, frame.layout).mapRect(line.frame))
                               .toAlignedRect();
        auto lit = [&](int left, int right) {
            int count = 0;
            for (int y = std::max(rows.top(), 0); y <= rows.bottom(); ++y) {
                for (int x = left; x < right; ++x) {
                    count += qRed(painted.pixel(x, y)) > 2;
                }
            }
            return count;
        };
        if (phase < 0.01) {
            QCOMPARE(lit(0, painted.width()), 0);
            return;
        }
        const int edge = int(40 * dpr);
        if (artExpanded) {
            QVERIFY(lit(rows.left(), rows.right()) > 20);
        } else {
            if (phase == 1)
                QVERIFY(lit(0, edge) > 10);
            QVERIFY(lit(painted.width() - edge, painted.width()) > 10);
        }
    }
};

QTEST_MAIN(tst_PillPainter)
#include "tst_PillPainter.moc"
