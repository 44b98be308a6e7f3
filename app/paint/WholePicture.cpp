#include "app/paint/WholePicture.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QWidget>

namespace kx57 {

WholePicture::WholePicture(QWidget& widget) : QGraphicsEffect(&widget), widget_(widget)
{
    widget.installEventFilter(this);
    widget.setGraphicsEffect(this);
}

bool WholePicture::eventFilter(QObject* watched, QEvent* event)
{
    // Painted through the effect rather than from its picture: whatever
    // picture there was is gone.
    if (watched == &widget_ && event->type() == QEvent::Paint && drawing_)
        paintedThrough_ = true;
    return false;
}

void WholePicture::draw(QPainter* painter)
{
    const QRect whole = painter->deviceTransform().mapRect(QRectF(widget_.rect())).toAlignedRect();
    const QRegion clip = painter->paintEngine() ? painter->paintEngine()->systemClip() : QRegion();
    const bool paintsWhole = clip.isEmpty() || (QRegion(whole) - clip).isEmpty();
    if (!paintsWhole) {
        paintedAlone_ = true;
        drawSource(painter);
        return;
    }
    const bool settled = widget_.size() == lastWhole_ && !paintedAlone_;
    lastWhole_ = widget_.size();
    paintedAlone_ = false;
    // The picture stays in the toolkit's pixmap cache, which is made room
    // for a few of its size; a widget too large for that is painted as usual.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const qint64 kilobytes = qint64(widget_.width() * ratio) * qint64(widget_.height() * ratio) * 4 / 1024;
    if (settled && !kept_ && kilobytes <= maxKilobytes) {
        if (QPixmapCache::cacheLimit() < 3 * kilobytes)
            QPixmapCache::setCacheLimit(int(3 * kilobytes));
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->drawPixmap(offset, picture);
        kept_ = true;
        ++taken_;
        return;
    }
    drawing_ = true;
    paintedThrough_ = false;
    drawSource(painter);
    drawing_ = false;
    if (paintedThrough_)
        kept_ = false;
    else if (kept_)
        ++served_;
}

} // namespace kx57
