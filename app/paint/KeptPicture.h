#pragma once

#include <QByteArray>
#include <QColor>
#include <QPixmap>

#include <functional>

class QPainter;
class QWidget;

namespace kx57 {

// The picture of a control kept while its look stays the same: a window
// resize repaints everything, and text and styled controls are slow to draw.
// The picture starts from `ground`, the colour the control lies on (or
// transparent for a control that covers all of itself), so that showing it
// gives the pixels the control paints there itself.
class KeptPicture {
public:
    using Draw = std::function<void(QPainter&)>;

    // The picture of `look` (which the widget's size and pixel density
    // join), drawn with `draw` when the look is new.
    const QPixmap& picture(const QWidget& widget, const QByteArray& look, const QColor& ground, const Draw& draw);
    // Shows that picture on `widget`, in its paint event.
    void paint(QWidget& widget, const QByteArray& look, const QColor& ground, const Draw& draw);
    int drawn() const { return drawn_; }

private:
    QByteArray look_;
    QPixmap picture_;
    int drawn_ = 0;
};

} // namespace kx57
