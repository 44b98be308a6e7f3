/*
 * Fills the panel with translucent white, then draws a one-pixel line over its top row.
 */
#include "app/widgets/InspectorPanel.h"

#include "app/style/Palette.h"

#include <QPainter>

namespace kx57 {

void InspectorPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::withOpacity(Qt::white, 0.35));
    painter.fillRect(QRect(0, 0, width(), 1), Palette::line());
}

} // namespace kx57
