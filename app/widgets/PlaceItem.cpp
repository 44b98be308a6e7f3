#include "app/widgets/PlaceItem.h"

#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace kx57 {

PlaceItem::PlaceItem(std::function<int(int)> height, std::function<void()> placed)
    : height_(std::move(height)), placed_(std::move(placed))
{
}

QSize PlaceItem::sizeHint() const
{
    // At the width last asked about: another would have the owner reckon
    // every height anew for a width the layout will not give.
    return {0, empty_ || width_ <= 0 ? 0 : height_(width_)};
}

int PlaceItem::heightForWidth(int width) const
{
    width_ = width;
    return empty_ ? 0 : height_(width);
}

void PlaceItem::setGeometry(const QRect& rect)
{
    const bool moved = rect != geometry_;
    geometry_ = rect;
    width_ = rect.width();
    if (moved)
        placed_();
}

Sight::Sight(const QScrollArea& scroll, const PlaceItem& place, bool shown)
    : seen_(scroll.verticalScrollBar()->value() - place.geometry().y()),
      screen_(std::max(scroll.viewport()->height(), 100)),
      laidOut_(shown && !place.isEmpty() && place.geometry().width() > 0)
{
}

} // namespace kx57
