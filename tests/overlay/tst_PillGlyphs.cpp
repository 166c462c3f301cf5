#include "overlay/PillGlyphs.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;
using PillGlyphs::WaveformEffect;

namespace {

// The glyph's 16 x 16 frame drawn eight times larger, so single pixels sit well inside shapes.
constexpr int Zoom = 8;

QImage rendered(bool isPlaying, bool hovered, double seconds = 0)
{
    QImage image(16 * Zoom, 16 * Zoom, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(Zoom, Zoom);
    PillGlyphs::paint(painter, QRectF(0, 0, 16, 16), isPlaying, hovered, seconds);
    return image;
}

int alphaAt(const QImage &image, QPointF glyphPoint)
{
    return qAlpha(image.pixel((glyphPoint * Zoom).toPoint()));
}

// Painter opacities round to within a step or two of 255.
bool alphaIs(const QImage &image, QPointF glyphPoint, double opacity)
{
    return qAbs(alphaAt(image, glyphPoint) - opacity * 255) <= 2;
}

QPointF barCentre(int i)
{
    return PillGlyphs::waveformBars(QRectF(0, 0, 16, 16)).at(i).boundingRect().center();
}

} // namespace

class tst_PillGlyphs final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void barsLightUpOneAfterAnotherAndLoop()
    {
        // Sample the cycle finely and note when each bar peaks.
        constexpr int Samples = 600;
        std::array<double, PillGlyphs::WaveformBarCount> peakTime {};
        std::array<double, PillGlyphs::WaveformBarCount> peak {};
        for (int s = 0; s < Samples; ++s) {
            const double t = WaveformEffect::CycleSeconds * s / Samples;
            const auto levels = WaveformEffect::barLevels(t);
            int lit = 0;
            for (int i = 0; i < PillGlyphs::WaveformBarCount; ++i) {
                QVERIFY(levels.at(i) >= WaveformEffect::DimLevel - 1e-9);
                QVERIFY(levels.at(i) <= 1.0 + 1e-9);
                if (levels.at(i) > (1 + WaveformEffect::DimLevel) / 2)
                    ++lit;
                if (levels.at(i) > peak.at(i)) {
                    peak.at(i) = levels.at(i);
                    peakTime.at(i) = t;
                }
            }
            QVERIFY2(lit <= 1, "one bar at a time stands out");
        }
        for (int i = 0; i < PillGlyphs::WaveformBarCount; ++i) {
            QVERIFY(peak.at(i) > 0.99);
            if (i > 0)
                QVERIFY(peakTime.at(i) > peakTime.at(i - 1));
        }
        // The loop closes without a jump, and repeats.
        const auto start = WaveformEffect::barLevels(0);
        const auto end = WaveformEffect::barLevels(WaveformEffect::CycleSeconds - 1e-6);
        const auto again = WaveformEffect::barLevels(3 * WaveformEffect::CycleSeconds + 0.31);
        const auto once = WaveformEffect::barLevels(0.31);
        for (int i = 0; i < PillGlyphs::WaveformBarCount; ++i) {
            QVERIFY(qAbs(start.at(i) - end.at(i)) < 1e-3);
            QVERIFY(qAbs(again.at(i) - once.at(i)) < 1e-6);
        }
    }

    void waveformOpacityFollowsThePlayState()
    {
        const QImage paused = rendered(false, false, 0.5);
        for (int i = 0; i < PillGlyphs::WaveformBarCount; ++i)
            QVERIFY(alphaIs(paused, barCentre(i), 0.4));
        // Paused, the glyph is still: any time draws the same pixels.
        QCOMPARE(rendered(false, false, 1.7), paused);

        const double t = WaveformEffect::StepSeconds * 3; // the third bar at its brightest
        const QImage playing = rendered(true, false, t);
        const auto levels = WaveformEffect::barLevels(t);
        for (int i = 0; i < PillGlyphs::WaveformBarCount; ++i)
            QVERIFY(alphaIs(playing, barCentre(i), 0.9 * levels.at(i)));
        QVERIFY(alphaIs(playing, barCentre(2), 0.9));
        QVERIFY(rendered(true, false, t + WaveformEffect::StepSeconds) != playing);
    }

    void underThePointerShowsWhatATapWouldDo()
    {
        // Paused: the play triangle, filled through its middle.
        const QImage play = rendered(false, true);
        QVERIFY(alphaIs(play, { 7.0, 8.0 }, 0.8));
        // Playing: the pause pair, open between its bars.
        const QImage pause = rendered(true, true);
        QCOMPARE(alphaAt(pause, { 7.8, 8.0 }), 0);
        QVERIFY(alphaIs(pause, { 4.5, 8.0 }, 0.8));
        QVERIFY(alphaIs(pause, { 11.0, 8.0 }, 0.8));
        const QString out = qEnvironmentVariable("QUILLHAVEN_TEST_OUTPUT_DIR");
        if (!out.isEmpty() && QDir().mkpath(out)) {
            QImage sheet(16 * Zoom * 3, 16 * Zoom, QImage::Format_ARGB32_Premultiplied);
            sheet.fill(Qt::black);
            QPainter painter(&sheet);
            painter.drawImage(0, 0, rendered(true, false, WaveformEffect::StepSeconds * 2));
            painter.drawImage(16 * Zoom, 0, play);
            painter.drawImage(32 * Zoom, 0, pause);
            painter.end();
            sheet.save(out + u"/glyphs.png"_s);
        }
        // Both symbols keep inside their 10 x 16 frame, centred in the glyph's.
        for (const QImage &image : { play, pause }) {
            QCOMPARE(alphaAt(image, { 2.5, 8.0 }), 0);
            QCOMPARE(alphaAt(image, { 13.5, 8.0 }), 0);
        }
    }
};

QTEST_MAIN(tst_PillGlyphs)
#include "tst_PillGlyphs.moc"
