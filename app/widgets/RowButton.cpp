/*
 * Takes both size hints from the installed layout, or an invalid size without one, and paints
 * nothing itself.
 */
#include "app/widgets/RowButton.h"

#include <QLayout>

namespace kx57 {

QSize RowButton::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize();
}

QSize RowButton::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize();
}

void RowButton::paintEvent(QPaintEvent*) {}

} // namespace kx57
