/*
 * Draws two symbols side by side into one transparent pixmap at construction and shows it as the
 * label's picture, so the colour is fixed from then on.
 */
#include "app/widgets/RunHint.h"

#include "app/style/Fonts.h"
#include "app/style/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace kx57 {

RunHint::RunHint(const QColor& colour, QWidget* parent) : QLabel(parent)
{
    // As tall as a line of the hint's monospaced 11-pixel text.
    const double size = QFontMetricsF(Fonts::mono(11)).height();
    constexpr double gap = 1.5;
    constexpr qreal density = 2;
    const QSizeF shift = Symbols::size("shift", size);
    const QSizeF hook = Symbols::size("arrow.hook.left", size);
    const QSizeF whole(shift.width() + gap + hook.width(), size);
    // Twice the logical size, rounded up so that no fraction is cut off; the pixel ratio set next
    // lets the painter work in logical coordinates.
    QPixmap image(static_cast<int>(std::ceil(whole.width() * density)),
                  static_cast<int>(std::ceil(whole.height() * density)));
    image.setDevicePixelRatio(density);
    // A new pixmap starts with undefined pixels.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbols::paint(painter, "shift", QRectF(QPointF(0, 0), shift), colour);
    Symbols::paint(painter, "arrow.hook.left", QRectF(QPointF(shift.width() + gap, 0), hook), colour);
    painter.end();
    setPixmap(image);
    setAccessibleName(text());
}

} // namespace kx57
