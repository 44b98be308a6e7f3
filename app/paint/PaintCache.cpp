#include "app/paint/PaintCache.h"

#include "app/paint/PoolThread.h"

#include <QAbstractButton>
#include <QDataStream>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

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

void Backdrop::paintUnder(QPainter& painter, const QWidget& child)
{
    if (auto* parent = dynamic_cast<Backdrop*>(child.parentWidget())) {
        painter.save();
        painter.resetTransform();
        painter.drawPixmap(QPointF(-child.pos()), parent->backdrop());
        painter.restore();
    }
}

const QPixmap& KeptPicture::picture(const QWidget& widget, const QByteArray& look, const QColor& ground, const Draw& draw)
{
    const qreal ratio = widget.devicePixelRatioF();
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << widget.size() << ratio << look;
    if (picture_.isNull() || key != look_) {
        picture_ = QPixmap(widget.size() * ratio);
        picture_.setDevicePixelRatio(ratio);
        picture_.fill(ground);
        if (draw) {
            QPainter painter(&picture_);
            draw(painter);
        }
        look_ = key;
        ++drawn_;
    }
    return picture_;
}

void KeptPicture::paint(QWidget& widget, const QByteArray& look, const QColor& ground, const Draw& draw)
{
    QPainter(&widget).drawPixmap(0, 0, picture(widget, look, ground, draw));
}

KeptPaint::KeptPaint(QWidget& widget, Look look, Reach reach)
    : QObject(&widget), widget_(widget), look_(std::move(look)), reach_(std::move(reach))
{
    widget.installEventFilter(this);
}

KeptPaint* KeptPaint::keep(QLabel& label)
{
    return new KeptPaint(label, [&label] {
        QByteArray look;
        QDataStream out(&look, QIODevice::WriteOnly);
        const QMargins margins = label.contentsMargins();
        out << label.text() << label.font().key() << label.palette().cacheKey() << label.styleSheet()
            << int(label.alignment()) << int(label.textFormat()) << label.wordWrap() << label.margin() << label.indent()
            << margins.left() << margins.top() << margins.right() << margins.bottom() << label.isEnabled()
            << int(label.layoutDirection()) << label.pixmap().cacheKey();
        return look;
    });
}

KeptPaint* KeptPaint::keep(QLineEdit& field)
{
    auto look = [&field] {
        QByteArray look;
        QDataStream out(&look, QIODevice::WriteOnly);
        out << field.displayText() << field.placeholderText() << field.font().key() << field.palette().cacheKey()
            << field.styleSheet() << int(field.alignment()) << field.isEnabled() << field.hasFrame()
            << int(field.layoutDirection()) << field.hasFocus() << field.hasSelectedText();
        return look;
    };
    auto reach = [&field] {
        // Edited, selected or aligned other than to the left, its text moves.
        if (field.hasFocus() || field.hasSelectedText() || field.hasFrame() ||
            (field.alignment() & Qt::AlignHorizontal_Mask) != Qt::AlignLeft || field.layoutDirection() != Qt::LeftToRight)
            return -1;
        const QString text = field.displayText().isEmpty() ? field.placeholderText() : field.displayText();
        // The text's advance from the contents' left edge, with room for the
        // field's own margin, glyphs reaching past their advance and the
        // caret, on either side.
        const int slack = 8;
        return field.contentsMargins().left() + field.textMargins().left() + field.fontMetrics().horizontalAdvance(text) +
               field.textMargins().right() + field.contentsMargins().right() + 2 * slack;
    };
    return new KeptPaint(field, look, reach);
}

KeptPaint* KeptPaint::keep(QAbstractButton& button)
{
    return new KeptPaint(button, [&button] {
        QByteArray look;
        QDataStream out(&look, QIODevice::WriteOnly);
        const QGraphicsEffect* effect = button.graphicsEffect();
        out << button.text() << button.icon().cacheKey() << button.iconSize() << button.font().key()
            << button.palette().cacheKey() << button.styleSheet() << button.isDown() << button.isChecked()
            << button.isEnabled() << button.hasFocus() << button.underMouse() << int(button.layoutDirection())
            << (effect && effect->isEnabled());
        return look;
    });
}

bool KeptPaint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &widget_ || event->type() != QEvent::Paint)
        return false;
    QByteArray look;
    {
        QDataStream out(&look, QIODevice::WriteOnly);
        // A widget that tells its reach keeps its look at any width it fits.
        out << (reach_ ? QSize(0, widget_.height()) : widget_.size()) << widget_.devicePixelRatioF() << look_();
    }
    // The reach follows from the look: it is measured once, when kept.
    if (!picture_.isNull() && look == keptLook_ && keptReach_ <= widget_.width()) {
        // Beyond the kept width the widget paints nothing; what lies beneath
        // shows there, painted before it.
        QPainter(&widget_).drawPixmap(0, 0, picture_);
        ++served_;
        return true;
    }
    // The widget paints itself; a paint of all of it is kept, read back from
    // the image it was painted into.
    picture_ = QPixmap();
    keptLook_.clear();
    static_cast<QObject&>(widget_).event(event);
    const auto* paint = static_cast<QPaintEvent*>(event);
    if (!(QRegion(widget_.rect()) - paint->region()).isEmpty())
        return true;
    QPainter painter(&widget_);
    QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return true;
    const auto* image = static_cast<const QImage*>(device);
    // Kept only at a whole pixel density: at a fractional one, the same
    // widget draws differently wherever it stands, and its edge pixels are
    // shared with what lies beside it.
    const qreal ratio = widget_.devicePixelRatioF();
    const QRect area = painter.deviceTransform().mapRect(QRectF(widget_.rect())).toAlignedRect();
    const int reach = reach_ ? reach_() : widget_.width();
    if (ratio != std::floor(ratio) || !image->rect().contains(area) || reach < 0 || reach > widget_.width())
        return true;
    picture_ = QPixmap::fromImage(image->copy(area));
    picture_.setDevicePixelRatio(widget_.devicePixelRatioF());
    keptLook_ = look;
    keptReach_ = reach;
    ++kept_;
    return true;
}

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
