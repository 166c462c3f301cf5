#pragma once

#include <QImage>

// What a box blur reads past the image's edges.
enum class BlurEdge {
    Transparent, // nothing: the image fades out towards its edges
    Extended, // the nearest edge pixel: the image keeps its colour up to its edges
};

// Blurs `image` in place with three box passes of 2 * `radius` + 1 pixels each way (close to a
// Gaussian of `radius` deviation), each 8-bit channel alone: for alpha-only and premultiplied
// 32-bit images.
void boxBlur(QImage &image, int radius, BlurEdge edge);

// What boxBlur() makes of a premultiplied 32-bit image that holds one opaque `colour` at each
// pixel's coverage (text drawn in one colour on a transparent image): the coverage blurred
// alone, a quarter of the work, in that colour. Within one level of boxBlur() for a light
// colour (every channel 235 or more); a darker channel loses less than boxBlur() loses to the
// passes' rounding down.
[[nodiscard]] QImage blurredOneColour(const QImage &image, QRgb colour, int radius, BlurEdge edge);
