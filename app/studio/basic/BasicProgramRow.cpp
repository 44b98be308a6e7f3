/*
 * Paints a library row by hand on top of QAbstractButton, which supplies the clicks and holds the
 * name as its text. The selection is set from outside through setSelected(), which asks for a
 * repaint; a click alone doesn't change it.
 */
#include "app/studio/basic/BasicProgramRow.h"

#include "app/style/Fonts.h"
#include "app/style/Palette.h"
#include "app/style/Styling.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace kx57 {

BasicProgramRow::BasicProgramRow(const QString& name, const QString& lines, QWidget* parent)
    : QAbstractButton(parent)
    , lines_(lines)
{
    setText(name);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(45);
    Styling::takeNoFocusFromClicks(this);
}

void BasicProgramRow::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

void BasicProgramRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so it fades the background, bar and text alike.
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF box = QRectF(rect());
    if (selected_) {
        QPainterPath background;
        background.addRoundedRect(box, 6, 6);
        painter.fillPath(background, QColor(237, 235, 226));
    }
    QPainterPath bar;
    // Centred in the row: at a height of 45 the bar starts at (45 - 25) / 2 = 10.
    const QRectF barBox(9, (box.height() - 25) / 2, 3, 25);
    bar.addRoundedRect(barBox, 2, 2);
    painter.fillPath(bar, selected_ ? Palette::orange() : Palette::withOpacity(Palette::muted(), 0.25));

    const double textX = barBox.right() + 7;
    // The bar ends at x = 12, so the text starts at 19. With 9 pixels kept free on the right, a
    // row 200 wide leaves 172 for the name, which is elided beyond that.
    const QRectF textBox(textX, 10, box.width() - textX - 9, box.height() - 20);
    painter.setPen(Palette::ink());
    const QFont nameFont = Fonts::mono(11, QFont::DemiBold);
    painter.setFont(nameFont);
    const QFontMetricsF nameMetrics(nameFont);
    painter.drawText(QRectF(textBox.left(), textBox.top(), textBox.width(), nameMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(text(), Qt::ElideRight, textBox.width()));
    const QFont linesFont = Fonts::system(9);
    painter.setFont(linesFont);
    painter.setPen(Palette::muted());
    painter.drawText(QRectF(textBox.left(), textBox.top() + nameMetrics.height() + 4, textBox.width(),
                            QFontMetricsF(linesFont).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, lines_);
}

} // namespace kx57
