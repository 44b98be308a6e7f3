/*
 * Fills the widget's whole rectangle with one colour through an antialiased rounded path; the
 * corners outside that path are left unpainted.
 */
#include "app/widgets/RoundedCard.h"

#include <QPainter>
#include <QPainterPath>

namespace kx57 {

RoundedCard::RoundedCard(QColor colour, double radius, QWidget* parent)
    : QWidget(parent), colour_(colour), radius_(radius)
{
}

void RoundedCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(path, colour_);
}

} // namespace kx57
