#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>

// Plot images as a notebook cell shows them. A stored plot may come from any
// file, so it is decoded only within a bound, and only at the size it is shown.
namespace kx57::PlotPicture {

// 64 MB of four-byte pixels.
constexpr std::int64_t maximumPixels = 16 * 1024 * 1024;

// The image's size as its header gives it; an invalid size when the bytes are
// no image the decoder reads, when the header tells no size, or when the
// decoded image would be larger than the bound.
QSize size(const QByteArray& bytes);

// The image decoded and scaled down to at most `width` pixels wide,
// proportions kept (never scaled up); a null image when it does not decode
// within the bound, also when the header understated the size.
QImage decode(const QByteArray& bytes, int width);

} // namespace kx57::PlotPicture
