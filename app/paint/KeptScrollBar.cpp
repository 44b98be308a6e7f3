#include "app/paint/KeptScrollBar.h"

#include "app/paint/KeptControl.h"
#include "app/paint/PoolThread.h"

#include <QDataStream>
#include <QIODevice>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace kx57 {

void KeptScrollBar::paintEvent(QPaintEvent* event)
{
    if (KeptControl::paintsLive(*this) || isSliderDown())
        return QScrollBar::paintEvent(event);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    QByteArray extra;
    QDataStream(&extra, QIODevice::WriteOnly) << option.sliderPosition << option.sliderValue << option.minimum
                                               << option.maximum << option.pageStep << option.upsideDown;
    // A new length draws the bar anew in every step of a resize: its tall
    // fills are drawn on a pool thread, in place, rather than each one
    // shared out over the pool and waited for.
    kept_.paint(*this, KeptControl::look(*this, option, extra), Qt::transparent, [&](QPainter& painter) {
        paintOnPoolThread(painter, QRectF(rect()), [&](QPainter& bar) {
            style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &bar, this);
        });
    });
}

} // namespace kx57
