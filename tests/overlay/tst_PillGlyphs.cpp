#include "overlay/PillGlyphs.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;
using PillGlyphs::WaveformEffect;

namespace {

// The glyph's 16 x 16 frame drawn eight times larger, so single pixels sit well inside shapes.
constexpr int zoom = 8;

QImage rendered(bool isPlaying, bool hovered, double seconds = 0)
{
    QImage image(16 * zoom, 16 * zoom, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(zoom, zoom);
    PillGlyphs::paint(painter, QRectF(0, 0, 16, 16), isPlaying, hovered, seconds);
    return image;
}

int alphaAt(const QImage &image, QPointF glyphPoint)
{
    return qAlpha(image.pixel((glyphPoint * zoom).toPoint()));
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
        constexpr double stepLength = WaveformEffect::stepSeconds;
        for (int step = 0; step < WaveformEffect::steps; ++step) {
            // Sampled early and late in the step: the levels hold for the whole of it.
            const auto early = WaveformEffect::barLevels(step * stepLength + 0.01);
            const auto late = WaveformEffect::barLevels(step * stepLength + stepLength - 0.01);
            QCOMPARE(early, late);
            for (int i = 0; i < PillGlyphs::waveformBarCount; ++i) {
                const double expected = i == step ? 1.0
                    : i == step - 1               ? WaveformEffect::trailLevel
                                                  : WaveformEffect::dimLevel;
                QCOMPARE(early.at(i), expected);
            }
        }
        // The last step rests with only the trail; then the loop starts over, every cycle.
        QCOMPARE(WaveformEffect::barLevels(3 * WaveformEffect::cycleSeconds + 0.05),
            WaveformEffect::barLevels(0.05));
        QCOMPARE(WaveformEffect::barLevels(-1), WaveformEffect::barLevels(0));
    }

    void nextStepIsWhereTheLevelsChange_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("wait");
        QTest::newRow("start") << 0.0 << 0.2;
        QTest::newRow("inside a step") << 0.25 << 0.15;
        QTest::newRow("last step of a cycle") << 1.15 << 0.05;
        QTest::newRow("a later cycle") << 12.01 << 0.19;
    }

    void nextStepIsWhereTheLevelsChange()
    {
        QFETCH(double, seconds);
        QFETCH(double, wait);
        const double got = WaveformEffect::secondsToNextStep(seconds);
        QVERIFY2(qAbs(got - wait) < 1e-9, qPrintable(QString::number(got)));
        QCOMPARE(
            WaveformEffect::barLevels(seconds + got - 1e-6), WaveformEffect::barLevels(seconds));
        QVERIFY(
            WaveformEffect::barLevels(seconds + got + 1e-6) != WaveformEffect::barLevels(seconds));
    }

    void waveformOpacityFollowsThePlayState()
    {
        const QImage paused = rendered(false, false, 0.5);
        for (int i = 0; i < PillGlyphs::waveformBarCount; ++i)
            QVERIFY(alphaIs(paused, barCentre(i), 0.4));
        // Paused, the glyph is still: any time draws the same pixels.
        QCOMPARE(rendered(false, false, 1.7), paused);

        const double t = WaveformEffect::stepSeconds * 2.5; // the third bar at its brightest
        const QImage playing = rendered(true, false, t);
        const auto levels = WaveformEffect::barLevels(t);
        for (int i = 0; i < PillGlyphs::waveformBarCount; ++i)
            QVERIFY(alphaIs(playing, barCentre(i), 0.9 * levels.at(i)));
        QVERIFY(alphaIs(playing, barCentre(2), 0.9));
        QVERIFY(alphaIs(playing, barCentre(1), 0.9 * WaveformEffect::trailLevel));
        QVERIFY(rendered(true, false, t + WaveformEffect::stepSeconds) != playing);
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
            QImage sheet(16 * zoom * 3, 16 * zoom, QImage::Format_ARGB32_Premultiplied);
            sheet.fill(Qt::black);
            QPainter painter(&sheet);
            painter.drawImage(0, 0, rendered(true, false, WaveformEffect::stepSeconds * 2));
            painter.drawImage(16 * zoom, 0, play);
            painter.drawImage(32 * zoom, 0, pause);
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
