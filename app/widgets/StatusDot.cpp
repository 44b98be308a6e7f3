/*
 * Paints an ellipse over the whole of a fixed square in the current colour, and repaints only when
 * a different colour is set.
 */
#include "app/widgets/StatusDot.h"

#include <QPainter>

namespace kx57 {

StatusDot::StatusDot(int size, QColor colour, QWidget* parent) : QWidget(parent), colour_(colour)
{
    setFixedSize(size, size);
}

void StatusDot::setColour(const QColor& colour)
{
    if (colour_ == colour)
        return;
    colour_ = colour;
    update();
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An outline would add its own colour at the rim.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawEllipse(QRectF(rect()));
}

} // namespace kx57
