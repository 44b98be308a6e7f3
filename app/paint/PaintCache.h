#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <functional>
#include <vector>

class QPainter;
class QWidget;

namespace kx57 {

// Pictures of a widget kept between paints: one per look (a small number the
// widget chooses, e.g. pressed or lit), all drawn again only when the widget's
// size, pixel density or drawing scale changes. Faces, frames and backgrounds
// that are the same from frame to frame are painted once this way.
//
// While the size keeps changing (a window being resized), frames show the
// last picture stretched to the new size, and the exact picture is drawn
// once the size has rested for `settleMs`.
class PaintCache {
public:
    using Draw = std::function<void(QPainter&)>;

    static constexpr int settleMs = 200;
    // Looks kept at once; the oldest goes first.
    static constexpr std::size_t maxLooks = 4;

    // The picture of `look` for `widget` at `scale`: `draw` paints it into an
    // image as large as the widget, in the widget's coordinates, the first
    // time it is asked for.
    const QPixmap& picture(const QWidget& widget, qreal scale, int look, const Draw& draw);
    // Draws that picture at the widget's origin (or, in the middle of a
    // resize, the last one stretched over the widget).
    void paint(QPainter& painter, QWidget& widget, qreal scale, int look, const Draw& draw);
    // The same for a picture of only `area` of the widget (still drawn in
    // the widget's coordinates); moving the area keeps its pictures.
    const QPixmap& picture(const QWidget& widget, const QRect& area, qreal scale, int look, const Draw& draw);
    void paint(QPainter& painter, QWidget& widget, const QRect& area, qreal scale, int look, const Draw& draw);
    void clear();

    // How many pictures were drawn since the start: a changed look or size
    // draws one, a repaint of a known look none.
    int drawn() const { return drawn_; }

private:
    struct Entry {
        int look;
        QPixmap pixmap;
    };
    bool fits(const QWidget& widget, const QRect& area, qreal scale) const;

    QSize size_;
    qreal ratio_ = 0;
    qreal scale_ = 0;
    std::vector<Entry> entries_;
    int drawn_ = 0;
    QElapsedTimer lastResize_;
    QTimer settle_;
    bool settleConnected_ = false;
};

} // namespace kx57
