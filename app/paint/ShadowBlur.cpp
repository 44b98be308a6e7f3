#include "app/paint/ShadowBlur.h"

#include "app/paint/PoolThread.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kx57 {

ShadowBlur::~ShadowBlur() { finish(); }

void ShadowBlur::prepare(const Shape& shape)
{
    if ((!image_.isNull() && made_ == shape) || (pending_.valid() && pendingFor_ == shape))
        return;
    // A shadow under way for another shape still runs: it is waited for
    // before it is let go of, or nothing would wait for it at exit.
    finish();
    // On a pool thread, its fills run in place.
    pending_ = onPoolThread([shape] { return make(shape); });
    pendingFor_ = shape;
}

const QImage& ShadowBlur::shadow(const Shape& shape)
{
    if (pending_.valid() && pendingFor_ == shape) {
        image_ = pending_.get();
        made_ = shape;
    }
    if (image_.isNull() || !(made_ == shape)) {
        image_ = make(shape);
        made_ = shape;
    }
    return image_;
}

void ShadowBlur::finish()
{
    if (pending_.valid())
        pending_.wait();
}

QImage ShadowBlur::make(const Shape& shape)
{
    QImage mask(shape.size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath body;
        body.addRoundedRect(shape.body, shape.radius, shape.radius);
        painter.fillPath(body, Qt::black);
    }
    blurAlpha(mask, shape.sigma);
    return mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void ShadowBlur::blurAlpha(QImage& image, double sigma)
{
    const int box = std::max(1, int(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1))));
    const int half = box / 2;
    const int w = image.width();
    const int h = image.height();
    // Reached through one pointer (scanLine() checks for sharing on every
    // call), and each window's mean read from a table: the same bytes, about
    // a fifth of the time, which the first paint waits for.
    uchar* const pixels = image.bits();
    const qsizetype stride = image.bytesPerLine();
    std::vector<uchar> mean(std::size_t(255 * (2 * half + 1) + 1));
    for (std::size_t sum = 0; sum < mean.size(); ++sum)
        mean[sum] = uchar(int(sum) / (2 * half + 1));
    std::vector<int> line;
    // Along the rows.
    auto pass = [&](int count, int length, auto at) {
        line.assign(std::size_t(length), 0);
        for (int i = 0; i < count; ++i) {
            for (int j = 0; j < length; ++j)
                line[std::size_t(j)] = *at(i, j);
            int sum = 0;
            for (int j = 0; j <= half && j < length; ++j)
                sum += line[std::size_t(j)];
            for (int j = 0; j < length; ++j) {
                *at(i, j) = mean[std::size_t(sum)];
                const int in = j + half + 1;
                const int out = j - half;
                sum += (in < length ? line[std::size_t(in)] : 0) - (out >= 0 ? line[std::size_t(out)] : 0);
            }
        }
    };
    // Down the columns a row at a time, with every column's sum kept at
    // once: the same sums as column by column, without striding through the
    // image for every column.
    std::vector<uchar> before;
    std::vector<int> sums;
    auto down = [&] {
        before.assign(pixels, pixels + stride * h);
        sums.assign(std::size_t(w), 0);
        auto add = [&](int y, int sign) {
            const uchar* row = before.data() + y * stride;
            for (int x = 0; x < w; ++x)
                sums[std::size_t(x)] += sign * row[x];
        };
        for (int y = 0; y <= half && y < h; ++y)
            add(y, 1);
        for (int y = 0; y < h; ++y) {
            uchar* row = pixels + y * stride;
            for (int x = 0; x < w; ++x)
                row[x] = mean[std::size_t(sums[std::size_t(x)])];
            if (y + half + 1 < h)
                add(y + half + 1, 1);
            if (y - half >= 0)
                add(y - half, -1);
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(h, w, [&](int y, int x) { return pixels + y * stride + x; });
        down();
    }
}

} // namespace kx57
