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
