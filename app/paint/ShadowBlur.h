#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

#include <future>

namespace kx57 {

// The soft shadow of a rounded rectangle: its shape filled and blurred in an
// alpha picture. It is made on a pool thread ahead of its first paint (while the
// window is built), and kept for the shape it was made for. Only the GUI
// thread uses one.
class ShadowBlur {
public:
    // `body`, rounded by `radius`, filled in a picture of `size` and blurred
    // by `sigma`. Plain values: a copy handed to a pool thread shares nothing.
    struct Shape {
        QSize size;
        QRectF body;
        qreal radius = 0;
        double sigma = 0;
        bool operator==(const Shape&) const = default;
    };

    ~ShadowBlur();

    // Starts the shadow of `shape` on a pool thread, unless it is made or
    // under way already. With no thread free, the first paint makes it.
    void prepare(const Shape& shape);
    // That shadow: the one prepared, or made now.
    const QImage& shadow(const Shape& shape);
    // Waits for a shadow under way: making it uses the toolkit, which must
    // happen while the application lives, not while the program's statics
    // are destroyed at exit.
    void finish();

    // The shadow made here and now.
    static QImage make(const Shape& shape);
    // Three box blurs of the alpha channel in each direction: close to a
    // Gaussian blur with standard deviation `sigma`.
    static void blurAlpha(QImage& image, double sigma);

private:
    QImage image_;
    Shape made_;
    std::future<QImage> pending_;
    Shape pendingFor_;
};

} // namespace kx57
