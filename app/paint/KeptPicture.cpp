/*
 * Holds one picture with the key it was drawn for; paint() goes through picture(), which redraws
 * only when that key changes.
 */
#include "app/paint/KeptPicture.h"

#include <QDataStream>
#include <QIODevice>
#include <QPainter>
#include <QWidget>

namespace kx57 {

const QPixmap& KeptPicture::picture(const QWidget& widget, const QByteArray& look, const QColor& ground, const Draw& draw)
{
    const qreal ratio = widget.devicePixelRatioF();
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << widget.size() << ratio << look;
    if (picture_.isNull() || key != look_) {
        // The pixmap is sized in device pixels: a 100 by 20 widget at ratio 2 gets 200 by 40,
        // still drawn in widget coordinates.
        picture_ = QPixmap(widget.size() * ratio);
        picture_.setDevicePixelRatio(ratio);
        picture_.fill(ground);
        if (draw) {
            QPainter painter(&picture_);
            draw(painter);
        }
        look_ = key;
        ++drawn_;
    }
    // The reference is to the member, so the next call with another key replaces what it shows.
    return picture_;
}

void KeptPicture::paint(QWidget& widget, const QByteArray& look, const QColor& ground, const Draw& draw)
{
    QPainter(&widget).drawPixmap(0, 0, picture(widget, look, ground, draw));
}

} // namespace kx57
