#include "app/paint/PaintCache.h"

#include "app/paint/PoolThread.h"

#include <QPainter>
#include <QWidget>

namespace kx57 {

bool PaintCache::fits(const QWidget& widget, const QRect& area, qreal scale) const
{
    return area.size() == size_ && widget.devicePixelRatioF() == ratio_ && scale == scale_;
}

const QPixmap& PaintCache::picture(const QWidget& widget, qreal scale, int look, const Draw& draw)
{
    return picture(widget, widget.rect(), scale, look, draw);
}

const QPixmap& PaintCache::picture(const QWidget& widget, const QRect& area, qreal scale, int look, const Draw& draw)
{
    if (!fits(widget, area, scale)) {
        entries_.clear();
        size_ = area.size();
        ratio_ = widget.devicePixelRatioF();
        scale_ = scale;
    }
    for (const Entry& entry : entries_)
        if (entry.look == look)
            return entry.pixmap;
    static const QPixmap nothing;
    if (size_.isEmpty())
        return nothing; // a widget squeezed to nothing shows nothing
    QPixmap pixmap(size_ * ratio_);
    pixmap.setDevicePixelRatio(ratio_);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.translate(-area.topLeft());
        draw(painter);
    }
    ++drawn_;
    if (entries_.size() >= maxLooks)
        entries_.erase(entries_.begin());
    entries_.push_back(Entry{look, std::move(pixmap)});
    return entries_.back().pixmap;
}

void PaintCache::paint(QPainter& painter, QWidget& widget, qreal scale, int look, const Draw& draw)
{
    paint(painter, widget, widget.rect(), scale, look, draw);
}

void PaintCache::paint(QPainter& painter, QWidget& widget, const QRect& area, qreal scale, int look, const Draw& draw)
{
    if (!fits(widget, area, scale) && !entries_.empty()) {
        // The first change of size is drawn exactly; the ones that follow it
        // closely stretch the last picture until the size rests.
        const bool resizing = lastResize_.isValid() && lastResize_.elapsed() < settleMs;
        lastResize_.start();
        const QPixmap* last = nullptr;
        for (const Entry& entry : entries_)
            if (entry.look == look)
                last = &entry.pixmap;
        // A new look (the content changed) is never shown stale.
        if (resizing && last) {
            if (!settleConnected_) {
                settleConnected_ = true;
                settle_.setSingleShot(true);
                settle_.setTimerType(Qt::PreciseTimer);
                settle_.setInterval(settleMs + 10);
                QObject::connect(&settle_, &QTimer::timeout, &widget, qOverload<>(&QWidget::update));
            }
            settle_.start();
            // Unfiltered: the quick scaler, for frames that last a moment.
            // Under a clip that is not a rectangle it fills line by line,
            // and a picture as tall as the painter shares out over its pool
            // is stretched from pool threads, in place, in bands side by side.
            const QPixmap stretched = *last;
            auto stretch = [&](QPainter& on) {
                on.save();
                on.setRenderHint(QPainter::SmoothPixmapTransform, false);
                on.drawPixmap(area, stretched);
                on.restore();
            };
            if (area.height() * ratio_ >= sharedOutRows)
                paintOnPoolThread(painter, QRectF(area), stretch, paintingThreads);
            else
                stretch(painter);
            return;
        }
    }
    painter.drawPixmap(area.topLeft(), picture(widget, area, scale, look, draw));
}

void PaintCache::clear()
{
    entries_.clear();
    size_ = QSize();
}

} // namespace kx57
