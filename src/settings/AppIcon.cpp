#include "settings/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace AppIcon {

QImage render(int pixelSize)
{
    QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(pixelSize / 1024.0, pixelSize / 1024.0);

    // The tile, on the usual 1024 grid with room for its shadow.
    const QRectF tile(100, 100, 824, 824);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 185, 185);
    QLinearGradient background(tile.topLeft(), tile.bottomLeft());
    background.setColorAt(0, QColor(44, 56, 96));
    background.setColorAt(1, QColor(12, 15, 30));
    p.fillPath(tilePath, background);

    p.save();
    p.setClipPath(tilePath);
    // The pill hangs from the top edge like the overlay does from the screen's.
    QPainterPath pill;
    pill.addRoundedRect(QRectF(262, 40, 500, 230), 96, 96);
    p.fillPath(pill, Qt::black);

    QLinearGradient cover(QPointF(312, 150), QPointF(392, 230));
    cover.setColorAt(0, QColor(64, 200, 224));
    cover.setColorAt(1, QColor(122, 92, 230));
    QPainterPath coverPath;
    coverPath.addRoundedRect(QRectF(312, 150, 80, 80), 18, 18);
    p.fillPath(coverPath, cover);

    const QColor teal(64, 200, 224);
    const qreal bars[] = { 34, 64, 46, 72 };
    for (int i = 0; i < 4; ++i) {
        QPainterPath bar;
        const qreal h = bars[i];
        bar.addRoundedRect(QRectF(622 + i * 26, 190 - h / 2, 14, h), 7, 7);
        p.fillPath(bar, teal);
    }
    p.restore();

    // The current lyric line, bright, and the ones after it, fading.
    const struct {
        QRectF frame;
        int alpha;
    } lines[] = {
        { QRectF(222, 452, 580, 68), 245 },
        { QRectF(302, 580, 420, 56), 110 },
        { QRectF(372, 696, 280, 48), 50 },
    };
    for (const auto &line : lines) {
        QPainterPath path;
        path.addRoundedRect(line.frame, line.frame.height() / 2, line.frame.height() / 2);
        p.fillPath(path, QColor(255, 255, 255, line.alpha));
    }
    return image;
}

const QIcon &icon()
{
    // Never released: pixmaps must not outlive the application object at exit.
    static const QIcon *made = [] {
        auto *result = new QIcon;
        for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256, 512 })
            result->addPixmap(QPixmap::fromImage(render(size)));
        return result;
    }();
    return *made;
}

} // namespace AppIcon
