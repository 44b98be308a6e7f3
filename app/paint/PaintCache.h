#pragma once

#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <functional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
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

// A widget whose children paint their cached pictures over a picture of it:
// a child's picture then starts from the very pixels it will cover, and
// showing it gives the same pixels as painting the child there directly.
class Backdrop {
public:
    virtual ~Backdrop() = default;
    // The widget's own picture at its current look, in its coordinates.
    virtual const QPixmap& backdrop() = 0;

    // Paints the backdrop of `child`'s parent under `painter`'s origin (the
    // child's top-left corner), when the parent is a backdrop; else nothing.
    static void paintUnder(QPainter& painter, const QWidget& child);
};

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

// Keeps what a widget painted while its look stays the same and shows that
// in place of its own painting: a window resize repaints every widget, and
// text is slow to draw. What is kept is copied from the pixels a whole paint
// of the widget left, over what lies beneath it, so it suits widgets whose
// background does not change under them (labels on the paper or on a
// row's white).
class KeptPaint : public QObject {
public:
    using Look = std::function<QByteArray()>;
    // How far from its left edge the widget paints anything, or -1 when
    // that cannot be told: given, what is kept shows at any width that
    // leaves that much room (the look must then hold all the reach follows
    // from).
    using Reach = std::function<int()>;
    KeptPaint(QWidget& widget, Look look, Reach reach = {});
    // A label's look: its text, font, colours, alignment and margins.
    static KeptPaint* keep(QLabel& label);
    // A text field on a plain ground, while it is not being edited: its
    // text is drawn from the left, the same at any width it fits in.
    static KeptPaint* keep(QLineEdit& field);
    // A button drawn by the style (a style sheet, too) on a plain ground: its
    // text, icon, font, colours, style sheet and state.
    static KeptPaint* keep(QAbstractButton& button);

    // Paints kept, and paints shown from what was kept, since the start.
    int kept() const { return kept_; }
    int served() const { return served_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& widget_;
    Look look_;
    Reach reach_;
    QByteArray keptLook_;
    QPixmap picture_;
    int keptReach_ = 0; // how wide the widget must be to show what is kept
    int kept_ = 0;
    int served_ = 0;
};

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
