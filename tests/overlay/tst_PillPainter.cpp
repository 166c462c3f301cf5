#include "overlay/PillPainter.h"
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
        for (int x = r.left(); x <= r.right(); ++x) {
            if (qRed(image.pixel(x, y)) > 160) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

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
};

QTEST_MAIN(tst_PillPainter)
#include "tst_PillPainter.moc"
