#pragma once

#include "overlay/CoverArt.h"
#include "overlay/PillAnimator.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainterPath>

#include <vector>

class QPainter;

// What the pill draws besides its animated frame.
struct PillScene {
    bool isPlaying = false;
    bool waveformHovered = false;
    // The waveform's looping highlight, in seconds of its own clock.
    double waveformSeconds = 0;
    // Empty while the placeholder shows.
    CoverArt::Artwork cover;
    QString artist;
    QString title;
};

// Paints an animated pill frame. Keeps the few images that animations need (the shadow, the
// lines while they blur in or out) so that a frame costs little to paint.
class PillPainter
{
public:
    PillPainter();

    void setLineFont(const QFont &font);
    [[nodiscard]] const QFont &lineFont() const { return m_lineFont; }
    void setArtLineFont(const QFont &font);
    [[nodiscard]] const QFont &artLineFont() const { return m_artLineFont; }

    void paint(
        QPainter &painter, double viewWidth, const PillFrame &frame, const PillScene &scene = {});

    // Only the play-state glyphs, over the pill's black: enough for a repaint within
    // waveformBounds() while nothing else moves.
    void paintWaveforms(
        QPainter &painter, double viewWidth, const PillFrame &frame, const PillScene &scene);

    // Where the play-state glyphs are drawn in view coordinates, at most one per content; the
    // only part that changes while the waveform's highlight loops.
    [[nodiscard]] static QRectF waveformBounds(double viewWidth, const PillLayout &layout);

    // The area a frame paints into, shadow included.
    [[nodiscard]] static QRectF paintedBounds(double viewWidth, const PillLayout &layout);
    // The scaled outline in view coordinates.
    [[nodiscard]] static QPainterPath silhouette(double viewWidth, const PillLayout &layout);

private:
    struct LineImages {
        QImage sharp;
        QImage blurred;
        int margin = 0;
    };

    void paintShadow(QPainter &painter, const QRectF &pillRect, double amount);
    struct LineStyle {
        const QFont &font;
        QHash<QString, LineImages> &cache;
    };
    // In the pill's own coordinates, as all of the private painting below.
    void paintLine(QPainter &painter, const PillLineLayer &line);
    void paintLine(
        QPainter &painter, const PillLineLayer &line, const QString &text, LineStyle style);
    const LineImages &lineImages(const QString &text, qreal dpr, LineStyle style);
    void paintArtContent(QPainter &painter, const PillFrame &frame, const PillScene &scene);
    void paintArtwork(QPainter &painter, const PillLayout &layout, const PillScene &scene);

    QFont m_lineFont;
    QHash<QString, LineImages> m_lineCache;
    QFont m_artLineFont;
    QHash<QString, LineImages> m_artLineCache;
    struct ShadowImage {
        QImage image;
        int height = -1;
        int radius = -1;
        qreal dpr = 0;
        quint64 lastUse = 0;
    };
    const QImage &shadowImage(int height, int radius, qreal dpr);

    // A hover passes through the same few heights and blur steps each time; keeping each one's
    // image spares a blur per frame.
    std::vector<ShadowImage> m_shadows;
    quint64 m_shadowUses = 0;
};
