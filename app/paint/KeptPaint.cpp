#include "app/paint/KeptPaint.h"

#include <QAbstractButton>
#include <QDataStream>
#include <QIODevice>
#include <QEvent>
#include <QGraphicsEffect>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace kx57 {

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

} // namespace kx57
