/*
 * Stacks texts downwards by moving y_: each child first adds the spacing through gap(), except the
 * first, and then moves y_ past its own height.
 */
#include "app/face/LCDColumn.h"

#include <QFontMetricsF>

#include <algorithm>

namespace kx57 {

void LCDColumn::gap()
{
    if (!first_)
        y_ += spacing_;
    first_ = false;
}

LCDText& LCDColumn::add(const QString& text, const QFont& font, int maxLines, bool fullWidth, double margin)
{
    gap();
    LCDText item;
    item.text = text;
    item.font = font;
    item.margin = margin;
    const double room = width_ - 2 * margin;
    item.lines = maxLines == 1 ? QStringList{LCDText::elided(text, font, room)} : LCDText::wrap(text, font, room, maxLines);
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const QString& line : item.lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // A widest line of 40 with margin 4 gives 49: both margins and one pixel of slack, never wider
    // than the column.
    const double width = fullWidth ? width_ : std::min(width_, widest + 2 * margin + 1);
    item.rect = QRectF(left_, y_, width, item.lines.size() * LCDText::lineHeight(font) + 2 * margin);
    y_ = item.rect.bottom();
    out_.push_back(std::move(item));
    // Set fields through this reference at once: the next add() may reallocate the vector.
    return out_.back();
}

double LCDColumn::beginRow(double height)
{
    gap();
    const double top = y_;
    y_ += height;
    return top;
}

} // namespace kx57
