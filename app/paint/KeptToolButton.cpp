/*
 * Paints a tool button from its kept picture, or live while it is in use; one style option
 * supplies both the picture's key and its drawing, so the two agree.
 */
#include "app/paint/KeptToolButton.h"

#include "app/paint/KeptControl.h"

#include <QDataStream>
#include <QIODevice>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>

namespace kx57 {

void KeptToolButton::paintEvent(QPaintEvent* event)
{
    if (KeptControl::paintsLive(*this) || isDown())
        return QToolButton::paintEvent(event);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    QByteArray extra;
    // These are the option's fields that look() leaves out; the icon is told by its cache key, not
    // its pixels.
    QDataStream(&extra, QIODevice::WriteOnly) << option.icon.cacheKey() << option.text << option.iconSize
                                               << int(option.features) << int(option.toolButtonStyle);
    kept_.paint(*this, KeptControl::look(*this, option, extra), Qt::white, [&](QPainter& painter) {
        style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);
    });
}

} // namespace kx57
