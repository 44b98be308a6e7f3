#include "app/studio/notebook/InspectorRows.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace kx57 {

InspectorRows::InspectorRows(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto* rows = new QWidget(this);
    layout_ = new QVBoxLayout(rows);
    layout_->setContentsMargins(25, 0, 25, 12);
    layout_->setSpacing(8);
    layout_->addStretch(1);
    setWidget(rows);
    // The panel's own background shows through, as under the header.
    rows->setAutoFillBackground(false);
    setFixedHeight(0);
}

void InspectorRows::setRows(std::vector<QWidget*> rows)
{
    while (layout_->count() > 1) {
        QLayoutItem* item = layout_->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        layout_->insertWidget(static_cast<int>(i), rows[i]);
        // Now, not on the next turn: the height is fitted to them at once.
        rows[i]->show();
    }
    fit();
}

int InspectorRows::rowCount() const
{
    return layout_->count() - 1;
}

void InspectorRows::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    fit();
}

void InspectorRows::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (event->oldSize().width() != width())
        fit(); // the rows wrap anew
}

void InspectorRows::fit()
{
    if (!isVisible())
        return; // until shown, the rows have no size
    QWidget* rows = widget();
    const auto needed = [rows](int width) {
        return rows->hasHeightForWidth() ? rows->heightForWidth(width) : rows->sizeHint().height();
    };
    int height = needed(width());
    if (height > maximumBodyHeight)
        height = maximumBodyHeight; // the scroll bar takes its width from the rows
    if (height != this->height())
        setFixedHeight(height);
}

} // namespace kx57
