#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QWidget;

namespace kx57 {

// A widget's first picture, drawn on a pool thread while the window is still
// on its way to the screen, and taken by the widget's first paint when that
// asks for the very picture drawn. The picture starts from the pixels of the
// parent's backdrop beneath the widget, as one drawn on the GUI thread does.
class DrawnAhead {
public:
    // Draws the widget's picture over the backdrop from copies of all it
    // needs: it runs on a pool thread, and sets up its own fonts.
    using Draw = std::function<void(QPainter&)>;
    struct Job {
        QWidget* widget;
        DrawnAhead* ahead;
        qreal scale;
        int look;
        Draw draw;
    };
    // Starts the pictures of `jobs` (widgets of one parent), in order, all on
    // one pool thread: it sets up the fonts once, and its fills run in place.
    // With one processor, or no thread free, nothing starts and the first
    // paints draw them.
    static void start(std::vector<Job> jobs);

    // Letting go of the last picture of a start waits for the drawing, which
    // uses the toolkit and must end while the application lives.
    ~DrawnAhead();

    bool pending() const { return bool(picture_); }
    // When the picture drawn ahead is the one `widget` asks for now (its
    // size, place, pixel density and backdrop, at `scale` and `look`),
    // copies it into `painter`, the picture being drawn, and says so. Either
    // way the picture drawn ahead is let go of.
    bool take(QPainter& painter, const QWidget& widget, qreal scale, int look);
    // Lets go of the picture drawn ahead: it is out of date.
    void drop();
    // Whether a picture drawn ahead was ever taken.
    bool taken() const { return taken_; }

private:
    struct Picture;
    std::shared_ptr<Picture> picture_;
    bool taken_ = false;
};

} // namespace kx57
