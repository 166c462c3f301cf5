/*
 * Makes plain and gradient images, encodes them, measures their brightness, and keeps copies in a
 * folder named by an environment variable.
 */
#include "support/TestImages.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QRect>
#include <QSize>

QByteArray encodedImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filledImage(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage gradientImage(const QSize &size, const QColor &from, const QColor &to)
{
    QImage image(size, QImage::Format_RGB32);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    // The temporary painter is destroyed at the end of this statement, so painting is finished
    // before the image is returned.
    QPainter(&image).fillRect(image.rect(), gradient);
    return image;
}

double meanLuma(const QImage &image, const QRect &area)
{
    double sum = 0;
    // bottom() and right() are inclusive: a 2 by 2 area at the origin runs from 0 to 1 each way,
    // four pixels, matching the divisor. The area must be non-empty and inside the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / (area.width() * area.height());
}

bool saveForPeople(const QImage &image, const QString &fileName)
{
    const QString dir = qEnvironmentVariable("QUILLHAVEN_TEST_OUTPUT_DIR");
    if (dir.isEmpty())
        return true;
    return QDir().mkpath(dir) && image.save(QDir(dir).filePath(fileName));
}
