#pragma once

#include "overlay/PillAnimator.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainterPath>

class QPainter;

// Paints an animated pill frame. Keeps the few images that animations need (the shadow, the
// lines while they blur in or out) so that a frame costs little to paint.
class PillPainter
{
public:
    PillPainter();

    void setLineFont(const QFont &font);
    [[nodiscard]] const QFont &lineFont() const { return m_lineFont; }

    void paint(QPainter &painter, double viewWidth, const PillFrame &frame);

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
    void paintLine(QPainter &painter, const QPointF &origin, const PillLineLayer &line);
    const LineImages &lineImages(const QString &text, qreal dpr);

    QFont m_lineFont;
    QHash<QString, LineImages> m_lineCache;
    QImage m_shadow;
    int m_shadowHeight = -1;
    int m_shadowRadiusKey = -1;
    qreal m_shadowDpr = 0;
};

// Blurs an image in place with three box passes each way, close to a Gaussian of `radius`
// / 2 deviation; pixels outside are transparent.
void blurImage(QImage &image, int radius);
