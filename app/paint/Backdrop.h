#pragma once

class QPainter;
class QPixmap;
class QWidget;

namespace kx57 {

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

} // namespace kx57
