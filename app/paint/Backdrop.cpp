/*
 * Lays a parent's picture beneath what a child paints next.
 */
#include "app/paint/Backdrop.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace kx57 {

void Backdrop::paintUnder(QPainter& painter, const QWidget& child)
{
    if (auto* parent = dynamic_cast<Backdrop*>(child.parentWidget())) {
        painter.save();
        painter.resetTransform();
        // A child at (30, 10) draws the picture from (-30, -10), so the pixels beneath it line up.
        painter.drawPixmap(QPointF(-child.pos()), parent->backdrop());
        painter.restore();
    }
}

} // namespace kx57
