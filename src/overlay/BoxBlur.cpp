#include "overlay/BoxBlur.h"

#include <vector>

namespace {

// One pass over `count` samples `step` bytes apart, through `line` so that it reads the
// samples as they were before the pass.
void blurLine(uchar *p, int count, int step, int radius, BlurEdge edge, std::vector<int> &line)
{
    line.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        line[size_t(i)] = p[i * step];
    const bool extended = edge == BlurEdge::Extended;
    const auto at = [&](int i) {
        if (i < 0)
            return extended ? line.front() : 0;
        if (i >= count)
            return extended ? line.back() : 0;
        return line[size_t(i)];
    };
    const int width = 2 * radius + 1;
    int sum = 0;
    for (int i = -radius; i < radius; ++i)
        sum += at(i);
    for (int i = 0; i < count; ++i) {
        sum += at(i + radius);
        p[i * step] = uchar(sum / width);
        sum -= at(i - radius);
    }
}

} // namespace

void boxBlur(QImage &image, int radius, BlurEdge edge)
{
    if (radius < 1 || image.isNull())
        return;
    const int channels = image.depth() / 8;
    const int w = image.width();
    const int h = image.height();
    const auto stride = int(image.bytesPerLine());
    uchar *bits = image.bits();
    std::vector<int> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < channels; ++c)
                blurLine(bits + y * stride + c, w, channels, radius, edge, line);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                blurLine(bits + x * channels + c, h, stride, radius, edge, line);
    }
}
