#pragma once

#include <QGraphicsEffect>
#include <QSize>

class QPainter;
class QWidget;

namespace kx57 {

// Paints a widget and everything in it as one picture while none of it
// changes. The toolkit drops the picture whenever the widget or anything in
// it asks to be repainted, moves, resizes, shows or hides, and the widget is
// then painted as usual. A picture is taken when the whole widget is painted
// at the size it had the last time it was painted whole, with nothing of it
// painted on its own in between: content that changes from frame to frame
// (a trace being dragged, a window edge being pulled) is not worth keeping.
// The widget paints its own opaque background (autoFillBackground), so that
// its picture holds the very pixels that painting it gives.
class WholePicture : public QGraphicsEffect {
public:
    explicit WholePicture(QWidget& widget);

    // The largest picture kept: a column of the window at 2x on a tall screen.
    static constexpr qint64 maxKilobytes = 16 * 1024;

    // Pictures taken, and whole paints the picture served, since the start.
    int taken() const { return taken_; }
    int served() const { return served_; }

protected:
    void draw(QPainter* painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& widget_;
    QSize lastWhole_;
    bool paintedAlone_ = false; // a part painted on its own since the last whole paint
    bool kept_ = false;         // a picture is believed to be kept
    bool drawing_ = false;
    bool paintedThrough_ = false;
    int taken_ = 0;
    int served_ = 0;
};

} // namespace kx57
