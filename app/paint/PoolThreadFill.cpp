#include "app/paint/PoolThreadFill.h"

#include "app/paint/Backdrop.h"
#include "app/paint/PoolThread.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <future>

namespace kx57 {

void fillOnPoolThread(QPainter& picture, const QWidget& widget, const std::function<void(QPainter&)>& draw)
{
    // Drawn as an image of the picture's pixels: a pixmap is the GUI thread's.
    const QPaintDevice& device = *picture.device();
    QImage image(device.width(), device.height(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(device.devicePixelRatioF());
    image.fill(Qt::transparent);
    {
        QPainter under(&image);
        Backdrop::paintUnder(under, widget);
    }
    const auto fill = [&] {
        QPainter painter(&image);
        draw(painter);
    };
    std::future<void> done = onPoolThread(fill);
    if (done.valid())
        done.get();
    else
        fill(); // no thread free: drawn here, the same way
    picture.save();
    picture.resetTransform();
    picture.setCompositionMode(QPainter::CompositionMode_Source);
    picture.drawImage(QPointF(0, 0), image);
    picture.restore();
}

} // namespace kx57
