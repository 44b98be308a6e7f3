/*
 * Decides when a control bypasses its kept picture, and packs its style option into bytes whose
 * change makes KeptPicture draw anew.
 */
#include "app/paint/KeptControl.h"

#include <QDataStream>
#include <QIODevice>
#include <QStyleOption>
#include <QWidget>

namespace kx57 {

bool KeptControl::paintsLive(const QWidget& widget) { return widget.underMouse() || widget.hasFocus(); }

QByteArray KeptControl::look(const QWidget& widget, const QStyleOption& option, const QByteArray& extra)
{
    QByteArray look;
    QDataStream out(&look, QIODevice::WriteOnly);
    // Only the rectangle's size counts, so a differing origin alone does not outdate the picture.
    out << option.rect.size() << int(option.state) << option.palette.cacheKey() << int(option.direction)
        << widget.styleSheet() << extra;
    return look;
}

} // namespace kx57
