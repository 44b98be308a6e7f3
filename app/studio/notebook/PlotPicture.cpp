#include "app/studio/notebook/PlotPicture.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <mutex>

namespace kx57::PlotPicture {

namespace {

bool withinBound(QSize size)
{
    return size.isValid() && !size.isEmpty() && std::int64_t(size.width()) * size.height() <= maximumPixels;
}

// The decoders check each allocation against the toolkit's limit, which
// catches a header that says less than the image data holds. No image this
// program reads needs more than a plot may have.
void limitDecoderAllocations()
{
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr int megabytes = int(maximumPixels * 4 / (1024 * 1024));
        if (QImageReader::allocationLimit() == 0 || QImageReader::allocationLimit() > megabytes)
            QImageReader::setAllocationLimit(megabytes);
    });
}

} // namespace

QSize size(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize header = reader.size();
    return withinBound(header) ? header : QSize();
}

QImage decode(const QByteArray& bytes, int width)
{
    limitDecoderAllocations();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize header = reader.size();
    if (!withinBound(header) || width <= 0)
        return {};
    if (width < header.width())
        reader.setScaledSize(QSize(width, std::max(1, int(std::int64_t(header.height()) * width / header.width()))));
    QImage image = reader.read();
    if (image.isNull() || !withinBound(image.size()))
        return {};
    // A decoder that ignored the scaled size still leaves only the shown size kept.
    if (image.width() > width)
        image = image.scaledToWidth(width, Qt::SmoothTransformation);
    return image;
}

} // namespace kx57::PlotPicture
