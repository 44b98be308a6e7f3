/*
 * Paints a check box from its kept picture unless it is in use.
 */
#include "app/paint/KeptCheckBox.h"

#include "app/paint/KeptControl.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace kx57 {

void KeptCheckBox::paintEvent(QPaintEvent* event)
{
    if (KeptControl::paintsLive(*this) || isDown())
        return QCheckBox::paintEvent(event);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The text goes in as extra because look() does not record it; without it a changed label
    // would keep showing the old picture.
    kept_.paint(*this, KeptControl::look(*this, option, option.text.toUtf8()), Qt::white, [&](QPainter& painter) {
        style()->drawControl(QStyle::CE_CheckBox, &option, &painter, this);
    });
}

} // namespace kx57
