#pragma once

#include <QLayoutItem>
#include <QRect>

#include <functional>

class QScrollArea;

namespace kx57 {

// Holds the place of widgets that a view lays out by hand in a box layout
// (cards or rows built only for the part in sight): as tall as `height` says
// at the width the layout gives it, and it calls `placed` whenever the layout
// sets where it stands. Being no widget, it is never painted.
class PlaceItem : public QLayoutItem {
public:
    PlaceItem(std::function<int(int)> height, std::function<void()> placed);

    // Empty, it takes no room and no spacing.
    void setEmpty(bool empty) { empty_ = empty; }

    QSize sizeHint() const override;
    QSize minimumSize() const override { return {0, 0}; }
    QSize maximumSize() const override { return {QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX}; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool isEmpty() const override { return empty_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    QRect geometry() const override { return geometry_; }

private:
    std::function<int(int)> height_;
    std::function<void()> placed_;
    QRect geometry_;
    mutable int width_ = 0; // the last width asked about
    bool empty_ = false;
};

// Which of the widgets over a PlaceItem's area a scroll area's view wants
// built: those in sight, with half a screen ready on either side. Widgets are
// given back only a screen and a half away, so a small scroll back and forth
// builds nothing twice. Tops and bottoms are in the area's coordinates; while
// the area is not laid out, no widget is near or far.
class Sight {
public:
    Sight(const QScrollArea& scroll, const PlaceItem& place, bool shown);

    bool near(int top, int bottom) const
    {
        return laidOut_ && bottom >= seen_ - screen_ / 2 && top <= seen_ + screen_ + screen_ / 2;
    }
    bool far(int top, int bottom) const
    {
        return laidOut_ && (bottom < seen_ - screen_ - screen_ / 2 || top > seen_ + 2 * screen_ + screen_ / 2);
    }

private:
    int seen_ = 0;   // the top of the part shown
    int screen_ = 0; // the height shown
    bool laidOut_ = false;
};

} // namespace kx57
