#pragma once

#include <QApplication>
#include <QPoint>
#include <QWheelEvent>
#include <QWidget>

namespace kx57::test {

// A wheel notch over a point of `base`, handed to the widget under it and then
// to its parents until one takes it, as the application does with the wheel of
// the mouse (an event sent by hand would stop at the first widget).
inline void wheel(QWidget* base, QPoint at, int delta)
{
    QWidget* widget = base->childAt(at);
    if (!widget)
        widget = base;
    const QPoint global = base->mapToGlobal(at);
    for (; widget; widget = widget->parentWidget()) {
        QWheelEvent event(QPointF(widget->mapFromGlobal(global)), QPointF(global), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        const bool handled = QApplication::sendEvent(widget, &event);
        if ((handled && event.isAccepted()) || widget->isWindow())
            return;
    }
}

} // namespace kx57::test
