#pragma once

#include <functional>

class QPainter;
class QWidget;

namespace kx57 {

// Fills a picture of `widget` kept between paints (`picture` has just begun
// on it, in the widget's coordinates) from one of the painter's own pool
// threads, while this thread waits: over the backdrop beneath the widget,
// `draw` paints into an image of the picture's pixels, which is then copied
// in as is. Drawing of very many thin fills (a hundred lines of grain) costs
// far less that way than handed out to the pool fill by fill. `draw` must
// touch nothing that the GUI thread owns but what it is handed.
void fillOnPoolThread(QPainter& picture, const QWidget& widget, const std::function<void(QPainter&)>& draw);

} // namespace kx57
