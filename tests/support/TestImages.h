#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QColor;
class QRect;
class QSize;

// The image as a server would send it.
[[nodiscard]] QByteArray encodedImage(const QImage &image, const char *format = "PNG");

// An image of one colour.
[[nodiscard]] QImage filledImage(const QSize &size, const QColor &colour);

// A diagonal gradient from the top left to the bottom right.
[[nodiscard]] QImage gradientImage(const QSize &size, const QColor &from, const QColor &to);

// The mean grey level over the area.
[[nodiscard]] double meanLuma(const QImage &image, const QRect &area);

// Keeps the image as fileName in the folder the tests are given for images a person should look
// at, when they are given one. False only when keeping it there failed.
bool saveForPeople(const QImage &image, const QString &fileName);
