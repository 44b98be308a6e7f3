#include "app/paint/PoolThread.h"

#include <QImage>
#include <QPaintEngine>
#include <QRegion>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace kx57 {

void limitPaintingThreads()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(std::min(pool->maxThreadCount(), paintingThreads));
}

void paintOnPoolThread(QPainter& painter, const QWidget& widget, const std::function<void(QPainter&)>& draw, int bands)
{
    paintOnPoolThread(painter, QRectF(widget.rect()), draw, bands);
}

void paintOnPoolThread(QPainter& painter, const QRectF& bounds, const std::function<void(QPainter&)>& draw, int bands)
{
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) {
        draw(painter);
        return;
    }
    // The pool threads draw straight into the image under the painter, with
    // the painter's own transform (the same coordinates, so the same
    // rounding) and within the region it paints, while this thread waits.
    const QImage& target = *static_cast<const QImage*>(device);
    const QTransform transform = painter.deviceTransform();
    QRegion region = engine->systemClip();
    if (region.isEmpty())
        region = target.rect();
    if (painter.hasClipping()) {
        // The painter's own clip, in device pixels as the painter takes it:
        // told only for whole pixels.
        const bool whole = transform.type() <= QTransform::TxScale && transform.m11() == std::floor(transform.m11()) &&
                           transform.m22() == std::floor(transform.m22());
        if (!whole) {
            draw(painter);
            return;
        }
        region &= transform.map(painter.clipRegion());
    }
    region &= transform.mapRect(bounds).toAlignedRect();
    if (region.isEmpty())
        return; // nothing of the widget is painted
    const QRect area = region.boundingRect();
    constexpr int leastBandHeight = 64;
    const int count = std::clamp(area.height() / leastBandHeight, 1, std::max(1, bands));
    // Not a copy: the pixels of the image itself, which nothing else touches
    // until the drawing is done.
    auto* bits = const_cast<uchar*>(target.constBits());
    const auto drawBand = [&](int i) {
        QImage pixels(bits, target.width(), target.height(), target.bytesPerLine(), target.format());
        const int top = area.top() + area.height() * i / count;
        const int bottom = area.top() + area.height() * (i + 1) / count;
        pixels.paintEngine()->setSystemClip(region & QRect(area.left(), top, area.width(), bottom - top));
        QPainter here(&pixels);
        here.setTransform(transform);
        draw(here);
    };
    std::vector<std::future<void>> done(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        done[static_cast<std::size_t>(i)] = onPoolThread([&drawBand, i] { drawBand(i); });
    // Every band is waited for before a failure is passed on: the others
    // still draw through this frame's `drawBand` and `region`.
    std::exception_ptr failure;
    for (int i = 0; i < count; ++i) {
        std::future<void>& band = done[static_cast<std::size_t>(i)];
        try {
            if (band.valid())
                band.get();
            else
                drawBand(i); // no thread free: drawn here, the same way
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kx57
